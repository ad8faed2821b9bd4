/*
 * Implements the port device that draws the framework's primitives. Each primitive shifts window
 * coordinates by the origin and takes its colour from the draw state. It then draws once per clip
 * rectangle through Clipped, with XorScope switching the X graphics context to XOR while inverting
 * on screen. Round outlines become polygons through RoundShape. Until SetClip is called, drawing
 * is unclipped.
 */
#include "platform/host/fltk/FltkPort.h"

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/host/fltk/FltkImages.h"

namespace fltkhost {
namespace {

// Keeps the high byte of each 16-bit channel, so 0xFFFF gives 255 and 0x8000 gives 128.
Fl_Color ToFl(const RGBColor& c) {
    return fl_rgb_color(static_cast<uchar>(c.red >> 8), static_cast<uchar>(c.green >> 8),
                        static_cast<uchar>(c.blue >> 8));
}

// The pen's colour: the foreground where the pattern has ink, the background
// elsewhere; patterns between the two are shown as their average.
Fl_Color PenColor(const DrawState& s) {
    // Counts the set bits of the 8×8 pattern. For example, 48 bits of ink give a weight of 0.75
    // toward the foreground.
    int ink = 0;
    for (UInt8 row : s.penPat.pat) ink += std::popcount(row);
    if (ink == 64) return ToFl(s.fore);
    if (ink == 0) return ToFl(s.back);
    return fl_color_average(ToFl(s.fore), ToFl(s.back), static_cast<float>(ink) / 64.0f);
}

// True only while drawing to the display, not to a printer page.
bool OnScreen() { return Fl_Surface_Device::surface() == Fl_Display_Device::display_device(); }

// Inverting draws with XOR on the screen; a printer page has no XOR, so
// inverted drawing is left out there.
class XorScope {
public:
    // XOR is only turned on when drawing on screen. The destructor puts GXcopy back so that later
    // drawing on the same context is not XORed.
    explicit XorScope(bool on) : mOn(on && OnScreen()) {
        if (mOn) XSetFunction(fl_display, fl_gc, GXxor);
    }
    ~XorScope() {
        if (mOn) XSetFunction(fl_display, fl_gc, GXcopy);
    }
    // True when inversion is wanted but XOR is off (a printer page); callers then return without
    // drawing.
    bool Skip(bool wanted) const { return wanted && !mOn; }

private:
    bool mOn;
};

// The outline of an oval or a rounded rectangle as polygon points.
std::vector<std::pair<double, double>> RoundShape(double x, double y, double w, double h, double ow,
                                                  double oh) {
    // Corner diameters are clamped to the shape's size so opposite corners cannot overlap.
    ow = std::min(ow, w);
    oh = std::min(oh, h);
    const double rx = ow / 2, ry = oh / 2;
    // Uses at least 4 segments per quarter arc, about one per pixel of mean radius; rx = ry = 20
    // gives 21 points per corner, 84 in all.
    const int steps = std::max(4, static_cast<int>((rx + ry) / 2));
    const double cx[4] = {x + w - rx, x + rx, x + rx, x + w - rx};
    const double cy[4] = {y + ry, y + ry, y + h - ry, y + h - ry};
    std::vector<std::pair<double, double>> pts;
    // Corners run top-right, top-left, bottom-left, bottom-right, each sweeping 90°. Subtracting
    // the sine flips y for screen rows, so the points follow the outline in order.
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= steps; ++i) {
            const double a = (corner * 90.0 + 90.0 * i / steps) * M_PI / 180.0;
            pts.emplace_back(cx[corner] + rx * std::cos(a), cy[corner] - ry * std::sin(a));
        }
    }
    return pts;
}

}  // namespace

// Monaco and Courier map to FLTK's Courier and Times to Times; anything else is Helvetica. A size
// of 0 or less becomes 12.
void SetFltkFont(const TextStyle& style) {
    Fl_Font font = FL_HELVETICA;
    if (style.font == kFontIDMonaco || style.font == kFontIDCourier) font = FL_COURIER;
    if (style.font == kFontIDTimes) font = FL_TIMES;
    if (style.face & bold) font += FL_BOLD;
    if (style.face & italic) font += FL_ITALIC;
    fl_font(font, style.size > 0 ? style.size : 12);
}

FltkPort::FltkPort(int originH, int originV) : mOriginH(originH), mOriginV(originV) {}

// Stores the region's rectangles in window coordinates. Once set, an empty region means nothing is
// drawn.
void FltkPort::SetClip(const QDRegion& clip) {
    mHasClip = true;
    mClip = clip.Rects();
}

template <class Draw>
void FltkPort::Clipped(Draw draw) {
    // With a clip, the drawing is repeated under each rectangle shifted by the origin.
    if (!mHasClip) {
        draw();
        return;
    }
    for (const Rect& r : mClip) {
        fl_push_clip(r.left + mOriginH, r.top + mOriginV, r.right - r.left, r.bottom - r.top);
        draw();
        fl_pop_clip();
    }
}

void FltkPort::Line(Point a, Point b, const DrawState& state) {
    XorScope x(state.mode == TransferMode::Invert);
    if (x.Skip(state.mode == TransferMode::Invert)) return;
    // The pen is at least 1×1.
    const int pw = std::max<int>(1, state.penSize.h), ph = std::max<int>(1, state.penSize.v);
    const int ax = a.h + mOriginH, ay = a.v + mOriginV, bx = b.h + mOriginH, by = b.v + mOriginV;
    Clipped([&] {
        fl_color(state.mode == TransferMode::Invert ? FL_WHITE : PenColor(state));
        // A 2×2 pen from (0,0) to (10,0) fills a 12×2 rectangle, since the pen's right edge ends
        // at 10 + 2.
        if (ax == bx || ay == by) {  // the pen swept along a row or column is a rectangle
            fl_rectf(std::min(ax, bx), std::min(ay, by), std::abs(bx - ax) + pw, std::abs(by - ay) + ph);
            return;
        }
        if (pw == 1 && ph == 1) {
            fl_line(ax, ay, bx, by);
            return;
        }
        // The pen rectangle swept from a to b: the hull of its two end positions.
        // l is the left end, r the right end.
        const int lx = ax < bx ? ax : bx, ly = ax < bx ? ay : by;
        const int rx = ax < bx ? bx : ax, ry = ax < bx ? by : ay;
        fl_begin_polygon();
        // The six vertices trace the hull of the pen rectangles at both ends.
        if (ry > ly) {  // going down to the right
            fl_vertex(lx, ly); fl_vertex(lx + pw, ly); fl_vertex(rx + pw, ry);
            fl_vertex(rx + pw, ry + ph); fl_vertex(rx, ry + ph); fl_vertex(lx, ly + ph);
        } else {        // going up to the right
            fl_vertex(lx, ly); fl_vertex(rx, ry); fl_vertex(rx + pw, ry);
            fl_vertex(rx + pw, ry + ph); fl_vertex(lx + pw, ly + ph); fl_vertex(lx, ly + ph);
        }
        fl_end_polygon();
    });
}

void FltkPort::Shape(PP::ShapeKind kind, PP::ShapeVerb verb, const Rect& r, Point roundness,
                     const DrawState& state) {
    // Erase never inverts, even in Invert mode; the Invert verb always does.
    const bool invert = verb == PP::ShapeVerb::Invert ||
                        (verb != PP::ShapeVerb::Erase && state.mode == TransferMode::Invert);
    XorScope xorScope(invert);
    if (xorScope.Skip(invert)) return;
    const int x = r.left + mOriginH, y = r.top + mOriginV, w = r.right - r.left, h = r.bottom - r.top;
    // An empty or inverted rectangle draws nothing.
    if (w <= 0 || h <= 0) return;
    // White under XOR flips every bit of the pixels underneath.
    const Fl_Color color = invert ? FL_WHITE : verb == PP::ShapeVerb::Erase ? ToFl(state.back) : PenColor(state);
    const int pw = std::max<int>(1, state.penSize.h), ph = std::max<int>(1, state.penSize.v);
    Clipped([&] {
        fl_color(color);
        if (kind == PP::ShapeKind::Rect) {
            // A frame whose pen sides would meet is filled solid: w = 5 with pw = 3 fills. The
            // side bars run between the top and bottom bars so that no pixel is drawn twice, which
            // under XOR would undo it.
            if (verb != PP::ShapeVerb::Frame || w <= 2 * pw || h <= 2 * ph) {
                fl_rectf(x, y, w, h);
            } else {
                fl_rectf(x, y, w, ph);
                fl_rectf(x, y + h - ph, w, ph);
                fl_rectf(x, y + ph, pw, h - 2 * ph);
                fl_rectf(x + w - pw, y + ph, pw, h - 2 * ph);
            }
            return;
        }
        const bool oval = kind == PP::ShapeKind::Oval;
        if (verb == PP::ShapeVerb::Frame) {
            // The pen stays inside the shape: its path runs half a pen inside.
            const double inset = std::max(pw, ph) / 2.0;
            const auto pts = RoundShape(x + inset - 0.5, y + inset - 0.5, w - 2 * inset, h - 2 * inset,
                                        oval ? w : roundness.h, oval ? h : roundness.v);
            fl_line_style(FL_SOLID, std::max(pw, ph));
            fl_begin_loop();
            for (const auto& [px, py] : pts) fl_vertex(px, py);
            fl_end_loop();
            // Restores the default line style for later drawing.
            fl_line_style(0);
        } else {
            const auto pts = RoundShape(x, y, w, h, oval ? w : roundness.h, oval ? h : roundness.v);
            fl_begin_polygon();
            for (const auto& [px, py] : pts) fl_vertex(px, py);
            fl_end_polygon();
        }
    });
}

// Empty text draws nothing, so XOR is never set up for it.
void FltkPort::Text(Point baseline, std::string_view utf8, const DrawState& state) {
    if (utf8.empty()) return;
    const bool invert = state.mode == TransferMode::Invert;
    XorScope xorScope(invert);
    if (xorScope.Skip(invert)) return;
    const int x = baseline.h + mOriginH, y = baseline.v + mOriginV;
    Clipped([&] {
        SetFltkFont(state.text);
        fl_color(invert ? FL_WHITE : ToFl(state.fore));
        fl_draw(utf8.data(), static_cast<int>(utf8.size()), x, y);
        // The underline lies one row below the baseline and spans the measured width of the text.
        if (state.text.face & underline) {
            const int width = static_cast<int>(fl_width(utf8.data(), static_cast<int>(utf8.size())));
            fl_line(x, y + 1, x + width - 1, y + 1);
        }
    });
}

// The draw state is unused. The image is decoded at the destination's size; if decoding gives no
// image, nothing is drawn.
void FltkPort::Image(const PP::ImageRef& image, const Rect& dest, const DrawState&) {
    const int w = dest.right - dest.left, h = dest.bottom - dest.top;
    Fl_Image* decoded = DecodedImage(image, w, h);
    if (decoded == nullptr) return;
    Clipped([&] { decoded->draw(dest.left + mOriginH, dest.top + mOriginV, w, h); });
}

void FltkPort::Flush() {
    // Pushes queued X requests only for the screen, and only when a display connection exists.
    if (OnScreen() && fl_display != nullptr) XFlush(fl_display);
}

}  // namespace fltkhost
