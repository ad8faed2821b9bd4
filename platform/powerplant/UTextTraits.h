// Text traits: font, size, face, justification and colour under an ID
// ('Txtr' in a layout). ID 0 (or an unknown ID) is the system font, 12 point,
// black, justified by the script (left).
#pragma once

#include <string>

#include "platform/powerplant/PP_Types.h"
#include "platform/powerplant/QDTypes.h"

struct TextTraitsRecord {
    SInt16 size = 12;
    Style style = normal;
    SInt16 justification = teFlushDefault;
    RGBColor color = kBlackColor;
    SInt16 fontNumber = systemFont;
};

namespace UTextTraits {
void Register(ResIDT id, const TextTraitsRecord& traits);
TextTraitsRecord Load(ResIDT id);
// Applies font, size, face and colour to the current port; returns the justification.
SInt16 SetPortTextTraits(ResIDT id);
void SetPortTextTraits(const TextTraitsRecord& traits);
}  // namespace UTextTraits

namespace UTextDrawing {
// Draws UTF-8 text in a box, one line or broken at blanks to fit the width,
// with the given justification, the first baseline one ascent below the top.
void DrawWithJustification(const std::string& text, const Rect& box, SInt16 justification, bool wrap = true);
}  // namespace UTextDrawing
