// A slider: a horizontal (or, when taller than wide, vertical) track with a
// thumb; clicking or dragging moves the value to the mouse, which broadcasts
// on every change.
#pragma once

#include "platform/powerplant/LControl.h"

class LSlider : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("slid");

    LSlider(const SPaneInfo& info, MessageT message, SInt32 value, SInt32 minValue, SInt32 maxValue);
    explicit LSlider(LStream* stream);
    LSlider(const LSlider& original) = default;

    bool IsVertical() const { return mFrameSize.height > mFrameSize.width; }
    SInt32 ValueAtPoint(Point portWhere) const;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void TrackDragValue(Point portWhere) override;
    void HotSpotResult(SInt16) override {}  // every change broadcast already
    void DrawSelf() override;

private:
    static constexpr SInt16 kThumb = 8;
};
