/*
 * On/off controls limited to the values 0 and 1, and the drawing shared by square and round marks.
 * A check box flips its value when its hot spot is hit and draws through DrawMarkedTitle.
 * DrawMarkedTitle erases the frame and draws a 12-pixel mark box centred vertically. It then draws
 * the mark, either an X or a dot, and the title to its right.
 */
#include "platform/powerplant/LCheckBox.h"

#include <algorithm>

#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UTextTraits.h"

LOnOffControl::LOnOffControl(const SPaneInfo& info, MessageT message, SInt32 value, ConstStr255Param title)
    : LControl(info, message, value, 0, 1) {
    SetDescriptor(title);
}

LOnOffControl::LOnOffControl(LStream* stream) : LControl(stream) {
    mMinValue = 0;
    mMaxValue = 1;
    // A stream value of 5 becomes 1, and -1 becomes 0.
    mValue = std::clamp(mValue, 0, 1);
}

void LCheckBox::HotSpotResult(SInt16) { SetValue(mValue == 0 ? 1 : 0); }

void LCheckBox::DrawSelf() {
    Rect frame;
    if (CalcLocalFrameRect(frame)) DrawMarkedTitle(frame, mTitle, false, mValue != 0, IsEnabled(), IsHilited());
}

void DrawMarkedTitle(const Rect& frame, const std::string& title, bool round, bool marked, bool enabled, bool hilited) {
    const SInt16 box = 12;
    // For a frame with top 10 and bottom 30, the box starts at 10 + (20 - 12) / 2 = 14. A frame
    // shorter than 12 puts it at the frame's top.
    const SInt16 top = static_cast<SInt16>(frame.top + std::max(0, (frame.bottom - frame.top - box) / 2));
    Rect mark{top, frame.left, static_cast<SInt16>(top + box), static_cast<SInt16>(frame.left + box)};
    EraseRect(&frame);
    if (!enabled) PenPat(&kGrayPattern);
    if (hilited) PenSize(2, 2);
    round ? FrameOval(&mark) : FrameRect(&mark);
    // The thick pen serves only the box outline; the gray pattern stays until PenNormal.
    PenSize(1, 1);
    if (marked) {
        Rect inner = mark;
        // An inset of 3 on each side leaves a 6 by 6 dot inside the round mark.
        InsetRect(&inner, 3, 3);
        if (round) {
            PaintOval(&inner);
        } else {
            MoveTo(mark.left, mark.top);
            // The lines end at right - 1 and bottom - 1 because the pen hangs below and to the
            // right of its path.
            LineTo(static_cast<SInt16>(mark.right - 1), static_cast<SInt16>(mark.bottom - 1));
            MoveTo(static_cast<SInt16>(mark.right - 1), mark.top);
            LineTo(mark.left, static_cast<SInt16>(mark.bottom - 1));
        }
    }
    UTextTraits::SetPortTextTraits(ResIDT(0));
    Rect text = frame;
    // The title starts 16 pixels right of the frame's left edge: the 12-pixel box plus a 4-pixel
    // gap.
    text.left = static_cast<SInt16>(frame.left + box + 4);
    UTextDrawing::DrawWithJustification(title, text, teFlushLeft, false);
    // Restores the pen size and pattern changed above.
    PenNormal();
}
