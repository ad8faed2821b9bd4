// Saves the drawing colours and the pen of the current port, so a drawing
// step can change them and put them back.
#pragma once

#include "platform/powerplant/Quickdraw.h"

class TDrawingTool {
public:
    TDrawingTool();  // saves
    virtual ~TDrawingTool() = default;  // restores nothing: call Restore first

    void Save();
    void SetForeColor(RGBColor color);
    void Restore();

private:
    RGBColor mForeColor;
    RGBColor mBackColor;
    PenState mPenState;
};
