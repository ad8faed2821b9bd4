/*
 * Push buttons draw a rounded frame with a centred title and broadcast their value message when a
 * click ends in the hot spot. LTextButton draws only its left-justified title, inverted while on
 * or hilited. A default button gets an extra outline.
 */
#include "platform/powerplant/LStdButton.h"

#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UTextTraits.h"

LStdButton::LStdButton(const SPaneInfo& info, MessageT message, ConstStr255Param title)
    : LControl(info, message, 0, 0, 1) {
    SetDescriptor(title);
}

LStdButton::LStdButton(LStream* stream) : LControl(stream) {}

void LStdButton::SetDefaultButton(bool isDefault) {
    if (mIsDefault == isDefault) return;
    mIsDefault = isDefault;
    Refresh();
}

void LStdButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    if (mIsDefault) {
        Rect outline = frame;
        // The default outline sits 3 pixels outside the frame and is drawn with a 2-pixel pen,
        // which is then reset.
        InsetRect(&outline, -3, -3);
        PenSize(2, 2);
        FrameRoundRect(&outline, 10, 10);
        PenNormal();
    }
    EraseRoundRect(&frame, 8, 8);
    FrameRoundRect(&frame, 8, 8);
    UTextTraits::SetPortTextTraits(ResIDT(0));
    // A disabled button gets a gray pen pattern, reset by PenNormal at the end.
    if (!IsEnabled()) PenPat(&kGrayPattern);
    FontInfo info;
    GetFontInfo(&info);
    Rect text = frame;
    // Moves the text box's top down by half the spare height: a 20-pixel frame with ascent 9 and
    // descent 3 moves it down 4.
    text.top = static_cast<SInt16>(frame.top + (frame.bottom - frame.top - info.ascent - info.descent) / 2);
    UTextDrawing::DrawWithJustification(mTitle, text, teCenter, false);
    if (IsHilited()) InvertRoundRect(&frame, 8, 8);
    PenNormal();
}

void LStdButton::HotSpotResult(SInt16) { BroadcastValueMessage(); }

void LTextButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    UTextTraits::SetPortTextTraits(ResIDT(0));
    UTextDrawing::DrawWithJustification(mTitle, frame, teFlushLeft, false);
    if (GetValue() != 0 || IsHilited()) InvertRect(&frame);
}
