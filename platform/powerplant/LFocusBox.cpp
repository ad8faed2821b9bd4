/*
 * Draws a two-pixel frame around an attached pane; the box sits as a sibling in the same
 * superview, 3 pixels larger on every side.
 */
#include "platform/powerplant/LFocusBox.h"

#include "platform/powerplant/LView.h"
#include "platform/powerplant/Quickdraw.h"

LFocusBox::LFocusBox() { mVisible = triState_On; }

void LFocusBox::AttachPane(LPane* pane, bool refresh) {
    // Refreshing before and after the move redraws both the old and the new spot.
    if (refresh) Refresh();
    mAttachedPane = pane;
    if (pane == nullptr) return;
    PutInside(pane->GetSuperView());
    const SPoint32 at = pane->GetLocationInSuperImage();
    SDimension16 size;
    pane->GetFrameSize(size);
    // A 100x20 pane at (10,10) gets a 106x26 box at (7,7).
    PlaceInSuperImageAt(at.h - 3, at.v - 3, false);
    ResizeFrameTo(static_cast<SInt16>(size.width + 6), static_cast<SInt16>(size.height + 6), false);
    if (refresh) Refresh();
}

void LFocusBox::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor focus{0x3000, 0x6000, 0xE000};
    RGBForeColor(&focus);
    PenSize(2, 2);
    FrameRect(&frame);
    PenNormal();
    // Restores black so later drawing in the port is not tinted.
    RGBForeColor(&kBlackColor);
}
