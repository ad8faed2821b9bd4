// Access to a string's UTF-8 text for the other parts of the layer (internal).
#pragma once

#include <string>

#include "CFString.h"

namespace cf {
// The UTF-8 text of a string object; null when `ref` is not a string.
const std::string* StringText(CFTypeRef ref);
// A new string object holding already validated UTF-8 text.
CFStringRef MakeString(std::string utf8);
// True when `bytes` are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUTF8(const unsigned char* bytes, std::size_t length);
}  // namespace cf
