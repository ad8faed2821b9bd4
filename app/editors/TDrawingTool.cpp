/*
 * Constructing saves the port's back and fore colours and pen state; Restore puts all three back,
 * and SetForeColor changes only the foreground.
 */
#include "app/editors/TDrawingTool.h"

TDrawingTool::TDrawingTool() { Save(); }

void TDrawingTool::Save() {
    GetBackColor(&mBackColor);
    GetForeColor(&mForeColor);
    GetPenState(&mPenState);
}

void TDrawingTool::SetForeColor(RGBColor color) { RGBForeColor(&color); }

void TDrawingTool::Restore() {
    RGBBackColor(&mBackColor);
    RGBForeColor(&mForeColor);
    SetPenState(&mPenState);
}
