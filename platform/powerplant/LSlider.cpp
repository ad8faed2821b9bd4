/*
 * A slider maps the mouse position along its frame to a value between mMinValue and mMaxValue. It
 * maps the value back to a thumb position when drawing. Clicks and drags both go through
 * ValueAtPoint and SetValue.
 */
#include "platform/powerplant/LSlider.h"

#include <algorithm>

#include "platform/powerplant/Quickdraw.h"

LSlider::LSlider(const SPaneInfo& info, MessageT message, SInt32 value, SInt32 minValue, SInt32 maxValue)
    : LControl(info, message, value, minValue, maxValue) {}

LSlider::LSlider(LStream* stream) : LControl(stream) {}

SInt32 LSlider::ValueAtPoint(Point portWhere) const {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return mValue;
    const bool vertical = IsVertical();
    const SInt32 length = (vertical ? frame.bottom - frame.top : frame.right - frame.left) - kThumb;
    // A frame no longer than the thumb has no travel, so any point gives the minimum.
    if (length <= 0) return mMinValue;
    // The offset is measured from the point half a thumb in from the start, so the thumb's centre
    // follows the pointer. Vertical sliders measure up from the bottom, so larger values sit
    // higher.
    SInt32 offset = vertical ? frame.bottom - kThumb / 2 - portWhere.v : portWhere.h - frame.left - kThumb / 2;
    offset = std::clamp<SInt32>(offset, 0, length);
    const SInt64 range = SInt64(mMaxValue) - mMinValue;
    // Rounds to the nearest value: min 0, max 100, length 92 and offset 46 give (4600 + 46) / 92 =
    // 50.
    return static_cast<SInt32>(mMinValue + (range * offset + length / 2) / length);
}

void LSlider::ClickSelf(const SMouseDownEvent& event) {
    LControl::ClickSelf(event);
    SetValue(ValueAtPoint(event.wherePort));
}

void LSlider::TrackDragValue(Point portWhere) { SetValue(ValueAtPoint(portWhere)); }

void LSlider::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    EraseRect(&frame);
    const bool vertical = IsVertical();
    const SInt64 range = SInt64(mMaxValue) - mMinValue;
    const SInt32 length = (vertical ? frame.bottom - frame.top : frame.right - frame.left) - kThumb;
    // Unlike ValueAtPoint this truncates, and it is 0 when the range or the travel is empty.
    const SInt32 at = range > 0 && length > 0 ? static_cast<SInt32>(length * (SInt64(mValue) - mMinValue) / range) : 0;
    Rect track = frame, thumb = frame;
    if (vertical) {
        // The track is a 2-pixel line through the middle of the frame.
        track.left = track.right = static_cast<SInt16>((frame.left + frame.right) / 2);
        track.right = static_cast<SInt16>(track.left + 2);
        thumb.bottom = static_cast<SInt16>(frame.bottom - at);
        thumb.top = static_cast<SInt16>(thumb.bottom - kThumb);
    } else {
        track.top = static_cast<SInt16>((frame.top + frame.bottom) / 2);
        track.bottom = static_cast<SInt16>(track.top + 2);
        thumb.left = static_cast<SInt16>(frame.left + at);
        thumb.right = static_cast<SInt16>(thumb.left + kThumb);
    }
    FillRect(&track, &kGrayPattern);
    EraseRoundRect(&thumb, 4, 4);
    FrameRoundRect(&thumb, 4, 4);
}
