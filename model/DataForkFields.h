// Text and number fields that instrument and bank files keep in their data
// forks, at the fork's current position: a length byte n, then n bytes of text
// (a number is its decimal text). Failures are shown and return false.
#pragma once

#include "platform/carbon/MacTypes.h"

Boolean ReadText(SInt16 refNum, Str255 s);
Boolean WriteText(SInt16 refNum, ConstStr255Param s);
Boolean ReadLong(SInt16 refNum, SInt32* value);
Boolean WriteLong(SInt16 refNum, SInt32 value);
// Shows text in an error alert.
void LibraryError(ConstStr255Param text);
