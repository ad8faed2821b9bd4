// MIDI key numbers and note names ("C4", "F#-1", "Bb3") under the two
// middle-C conventions: with middle C = 60 key 60 is "C4", with 72 it is "C3".
#pragma once

#include "platform/carbon/MacTypes.h"

namespace notenames {

// The note name of key; keys below 1 show as key 1, above 127 as key 127.
void KeyToName(int key, int middleC, Str255 out);

// Parses a typed cell text into a key; 0 when the text is no key. The first
// character of text is made upper case, as the table shows it back. The result
// is not clamped (a caller clamps it with ClampKey).
int NameToKey(Str255 text, int middleC);

// Clamps a key to 1..127.
int ClampKey(int key);

}  // namespace notenames
