// The clipboard. Text ('TEXT') lives on the system clipboard through the
// host; every other type (the program's private row records) stays in this
// process. Setting with `clear` empties every type first, as a new copy does.
#pragma once

#include <string>

#include "platform/carbon/MacTypes.h"

enum : ResType { ResType_Text = 0x54455854 };  // 'TEXT'

namespace UScrap {
void SetData(ResType type, const void* data, SInt32 size, bool clear = true);
void SetData(ResType type, Handle data, bool clear = true);
// Copies the data of a type into `data` (resized; may be null to ask the
// size only) and returns its size; 0 when there is none.
SInt32 GetData(ResType type, Handle data);
bool HasData(ResType type);
void ClearData();
void SetText(const std::string& utf8, bool clear = true);
std::string GetText();
}  // namespace UScrap
