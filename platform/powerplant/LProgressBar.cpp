/*
 * Draws a framed bar whose inside is filled in proportion to the value between minimum and
 * maximum. It sends msg_Nothing and FindHotSpot returns 0, so it only shows progress.
 */
#include "platform/powerplant/LProgressBar.h"

#include "platform/powerplant/Quickdraw.h"

LProgressBar::LProgressBar(const SPaneInfo& info, SInt32 value, SInt32 minValue, SInt32 maxValue)
    : LControl(info, msg_Nothing, value, minValue, maxValue) {}

LProgressBar::LProgressBar(LStream* stream) : LControl(stream) {}

void LProgressBar::SetIndeterminate(bool indeterminate) {
    mIndeterminate = indeterminate;
    Refresh();
}

SInt16 LProgressBar::FilledWidth() const {
    // The 64-bit arithmetic keeps the product from overflowing. For example, a frame 102 wide has
    // an inner width of 100; with a range of 0..200 and a value of 50, the fill is 100*50/200 =
    // 25. An empty or inverted range fills nothing.
    const SInt64 range = SInt64(mMaxValue) - mMinValue;
    if (range <= 0) return 0;
    const SInt64 inner = mFrameSize.width > 2 ? mFrameSize.width - 2 : 0;
    return static_cast<SInt16>(inner * (SInt64(mValue) - mMinValue) / range);
}

void LProgressBar::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    FrameRect(&frame);
    Rect inner = frame;
    InsetRect(&inner, 1, 1);
    EraseRect(&inner);
    if (mIndeterminate) {
        // An indeterminate bar fills the whole inside with the pattern and ignores the value.
        FillRect(&inner, &kGrayPattern);
        return;
    }
    Rect filled = inner;
    filled.right = static_cast<SInt16>(inner.left + FilledWidth());
    const RGBColor bar{0x3000, 0x5000, 0xC000};
    RGBForeColor(&bar);
    PaintRect(&filled);
    // The foreground goes back to black so that later drawing is not tinted.
    RGBForeColor(&kBlackColor);
}
