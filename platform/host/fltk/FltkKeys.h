// Translation of FLTK keyboard input into Mac character codes and modifiers.
// Ctrl stands for the command key; Alt for the option key.
#pragma once

#include <string>
#include <string_view>

#include "platform/carbon/MacTypes.h"

namespace fltkhost {

// The Mac character codes one key press gives, in order: a special key gives
// its Mac code, a character its UTF-8 bytes (one event per byte), a key with
// the command key its unshifted character. Empty for keys that make no key
// event on a Mac (modifier keys alone, unknown keys).
std::string MacCharCodes(int flKey, std::string_view eventText, int flState);

// Mac modifier bits (Events.h) of an FLTK event state; btnState is set while
// no mouse button is down, as on the Mac.
UInt16 MacModifiers(int flState);

}  // namespace fltkhost
