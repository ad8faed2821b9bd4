// The drawing device over fl_draw: the framework's primitives in window
// coordinates, drawn into the current FLTK surface (a window's back buffer or
// a printer page) with an origin offset (a document window's menu bar sits
// above its content).
#pragma once

#include <vector>

#include "platform/powerplant/Host.h"

namespace fltkhost {

class FltkPort final : public PP::PortDevice {
public:
    // (originH, originV): where window coordinate (0, 0) lies on the surface.
    FltkPort(int originH, int originV);

    void SetClip(const QDRegion& clip) override;
    void Line(Point a, Point b, const DrawState& state) override;
    void Shape(PP::ShapeKind kind, PP::ShapeVerb verb, const Rect& r, Point roundness,
               const DrawState& state) override;
    void Text(Point baseline, std::string_view utf8, const DrawState& state) override;
    void Image(const PP::ImageRef& image, const Rect& dest, const DrawState& state) override;
    void Flush() override;

private:
    template <class Draw>
    void Clipped(Draw draw);

    int mOriginH, mOriginV;
    bool mHasClip = false;
    std::vector<Rect> mClip;
};

// FLTK font and size for a framework text style (also used for measuring).
void SetFltkFont(const TextStyle& style);

}  // namespace fltkhost
