// A small TextEdit: one record per field being edited, holding UTF-8 text,
// a selection (byte offsets), the destination and view rectangles and the
// caret. Keys edit, clicks place the caret, TEUpdate draws in the current port.
#pragma once

#include <string>

#include "platform/powerplant/QDTypes.h"

struct TERec {
    std::string text;
    SInt32 selStart = 0;
    SInt32 selEnd = 0;
    Rect destRect{};
    Rect viewRect{};
    bool active = false;
    bool caretShown = false;
    bool wordWrap = false;
    TextStyle style;
    SInt16 justification = teFlushDefault;
    RGBColor color = kBlackColor;
};
using TEHandle = TERec*;

TEHandle TENew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle te);
void TESetText(const void* text, SInt32 length, TEHandle te);  // caret at the end
const std::string& TEGetTextString(TEHandle te);
void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle te);
void TEKey(char key, TEHandle te);
void TEInsert(const void* text, SInt32 length, TEHandle te);
void TEDelete(TEHandle te);
void TEClick(Point portWhere, bool extend, TEHandle te);
void TEActivate(TEHandle te);
void TEDeactivate(TEHandle te);
void TEIdle(TEHandle te);  // blinks the caret
void TEUpdate(const Rect* area, TEHandle te);
void TECut(TEHandle te);
void TECopy(TEHandle te);
void TEPaste(TEHandle te);
void TECalText(TEHandle te);  // line breaks are computed when drawing; nothing to do
SInt32 TEOffsetAt(TEHandle te, SInt16 h);  // the caret offset nearest a horizontal position
