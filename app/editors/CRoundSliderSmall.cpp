/*
 * A round knob control whose value is changed by dragging the mouse up and down. It is drawn as a
 * knob icon with a pointer icon placed on an arc according to the value. The constructor takes the
 * icon resource IDs from the layout item and Init loads the icons and the drag cursor, throwing
 * when any is missing. ClickSelf starts a drag, TrackMouseDrag changes the value by the vertical
 * movement, and EventMouseUp ends the drag. DrawSelf clips to an oval so the icons are drawn only
 * inside it.
 */
#include "app/editors/CRoundSliderSmall.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"

namespace {

// The ellipse inscribed in r, one band of rectangles per pixel row.
QDRegion OvalRegion(const Rect& r) {
    QDRegion oval;
    const double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
    if (a <= 0 || b <= 0) return oval;
    const double cx = r.left + a, cy = r.top + b;
    for (SInt16 v = r.top; v < r.bottom; ++v) {
        const double dy = (v + 0.5 - cy) / b;
        // The half-width comes from the ellipse equation at the row's centre. In a 20 by 20 rect,
        // row 0 has dy = -0.95 and half about 3.12, giving the band 7 to 13.
        const double half = a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        const auto left = static_cast<SInt16>(std::lround(cx - half));
        const auto right = static_cast<SInt16>(std::lround(cx + half));
        if (right > left) oval.Union(QDRegion(Rect{v, left, static_cast<SInt16>(v + 1), right}));
    }
    return oval;
}

}  // namespace

CRoundSliderSmall::CRoundSliderSmall(LStream* stream) : LControl(stream) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    // The layout's extra word packs the pointer icon in its high 16 bits and the disabled-knob
    // icon in its low 16 bits. A zero in either half selects the default icon.
    const auto pointer = static_cast<ResIDT>(static_cast<UInt32>(item.extra) >> 16);
    const auto disabled = static_cast<ResIDT>(item.extra & 0xFFFF);
    mKnob.id = item.resource != 0 ? item.resource : kKnobIcon;
    mPointer.id = pointer != 0 ? pointer : kPointerIcon;
    mDisabledKnob.id = disabled != 0 ? disabled : kDisabledKnobIcon;
    Init();
}

CRoundSliderSmall::~CRoundSliderSmall() = default;

CRoundSliderSmall::Icon CRoundSliderSmall::LoadIcon(ResIDT id) {
    Icon icon;
    icon.id = id;
    Handle h = GetResource(FourCC("cicn"), id);
    // A missing or empty resource, or one whose image size cannot be read, throws instead of
    // leaving a zero-sized icon.
    if (h == nullptr || *h == nullptr ||
        !GetImageSize(reinterpret_cast<const UInt8*>(*h), static_cast<std::size_t>(GetHandleSize(h)), &icon.width,
                      &icon.height))
        LException::Throw(err_NilPointer);
    return icon;
}

void CRoundSliderSmall::Init() {
    mKnob = LoadIcon(mKnob.id);
    mPointer = LoadIcon(mPointer.id);
    mDisabledKnob = LoadIcon(mDisabledKnob.id);
    Handle cursor = GetResource(FourCC("CURS"), kDragCursor);
    if (cursor == nullptr || *cursor == nullptr) LException::Throw(err_NilPointer);
    const auto* bytes = reinterpret_cast<const UInt8*>(*cursor);
    // Keeps a copy of the cursor's bytes.
    mCursor.assign(bytes, bytes + GetHandleSize(cursor));
}

void CRoundSliderSmall::SetValue(SInt32 value) {
    LControl::SetValue(value);
    Refresh();
    UpdatePort();
    QDFlushPortBuffer(GetMacPort(), nullptr);
    DontRefresh(true);
}

// --- Dragging: vertical movement only, up raises the value ---

void CRoundSliderSmall::ClickSelf(const SMouseDownEvent& event) {
    SetCursorKind(PP::CursorKind::Hand);
    mLastV = event.wherePort.v;
    mDragging = true;
}

void CRoundSliderSmall::TrackMouseDrag(Point portWhere, const EventRecord&) {
    if (!mDragging || portWhere.v == mLastV) return;
    // The step is one two-hundredth of the range and at least 1. For a range of 0 to 9900 that is
    // 49 per pixel, and for 0 to 100 it is 1.
    const SInt64 step = std::max<SInt64>(1, (SInt64{mMaxValue} - mMinValue) / 200);
    // Moving up gives a positive difference and raises the value. The 64-bit arithmetic keeps
    // large ranges from overflowing before the clamp.
    const SInt64 moved = SInt64{mValue} + (SInt64{mLastV} - portWhere.v) * step;
    const auto next = static_cast<SInt32>(std::clamp<SInt64>(moved, mMinValue, mMaxValue));
    if (next != mValue) SetValue(next);
    // The last position is updated even when the value is pinned at an end, so reversing direction
    // responds at once.
    mLastV = portWhere.v;
}

void CRoundSliderSmall::EventMouseUp(const EventRecord& event) {
    LPane::EventMouseUp(event);
    if (!mDragging) return;
    mDragging = false;
    SetCursorKind(PP::CursorKind::Arrow);
}

// --- Drawing ---

Point CRoundSliderSmall::KnobCentre() const {
    Rect frame;
    CalcLocalFrameRect(frame);
    return Point{static_cast<SInt16>(frame.top + (frame.bottom - frame.top) / 2),
                 static_cast<SInt16>(frame.left + (frame.right - frame.left) / 2)};
}

Point CRoundSliderSmall::PointerCentre() const {
    const Point centre = KnobCentre();
    // An empty range (never set by our windows) keeps the pointer at the minimum.
    const double span = mMaxValue > mMinValue ? double(mMaxValue) - mMinValue : 1.0;
    // The pointer sweeps 290 degrees starting at 125. With screen y pointing down, the minimum is
    // at the lower left, the middle of the range (270 degrees) is straight up, and the maximum
    // (415 degrees, the same as 55) is at the lower right.
    const double degrees = (double(mValue) - mMinValue) * 290.0 / span + 125.0;
    const double radians = 2.0 * degrees * std::numbers::pi / 360.0;
    // The pointer's radius is six pixels less than half the knob icon's size.
    return Point{static_cast<SInt16>(centre.v + (mKnob.height / 2 - 6) * std::sin(radians)),
                 static_cast<SInt16>(centre.h + (mKnob.width / 2 - 6) * std::cos(radians))};
}

void CRoundSliderSmall::PlotCentred(const Icon& icon, Point centre) const {
    Rect dest{static_cast<SInt16>(centre.v - icon.height / 2), static_cast<SInt16>(centre.h - icon.width / 2), 0, 0};
    dest.bottom = static_cast<SInt16>(dest.top + icon.height);
    dest.right = static_cast<SInt16>(dest.left + icon.width);
    PlotCIconResource(icon.id, &dest);
}

void CRoundSliderSmall::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    // The port draws into the host's double buffer; the oval is the mask.
    GrafPtr port = GetQDGlobalsThePort();
    if (port == nullptr) return;
    const QDRegion savedClip = port->clip;
    const bool savedClipAll = port->clipAll;
    QDRegion mask = OvalRegion(frame);
    // Intersecting with the current clip keeps the knob inside any clipping already set. An empty
    // clip is treated as no limit.
    if (!savedClip.IsEmpty()) mask.Intersect(savedClip);
    port->clip = mask;
    // An empty mask sets clip-all, so nothing is drawn.
    port->clipAll = savedClipAll || mask.IsEmpty();
    port->ApplyClip();
    const bool enabled = IsEnabled();
    PlotCentred(enabled ? mKnob : mDisabledKnob, KnobCentre());
    if (enabled) PlotCentred(mPointer, PointerCentre());
    // The colours are reset and the clip is restored, so later drawing in the port is unaffected.
    RGBForeColor(&kBlackColor);
    RGBBackColor(&kWhiteColor);
    port->clip = savedClip;
    port->clipAll = savedClipAll;
    port->ApplyClip();
}
