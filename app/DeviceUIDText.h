// The output device's unique ID as the preferences file stores it (resource
// 1025): the string's external representation in UTF-16, a byte-order mark
// followed by the text. We write big-endian with the mark FE FF; files
// written on little-endian machines carry FF FE and read back the same; text
// without a mark is big-endian.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/corefoundation/CFString.h"

// Empty when the string cannot be represented (null or not valid text).
std::vector<UInt8> DeviceUIDToExternal(CFStringRef uid);
// A new string (the caller releases it), or null when the bytes are not
// well-formed UTF-16 (odd length, broken surrogate pairs) or hold no text.
CFStringRef DeviceUIDFromExternal(const UInt8* bytes, std::size_t size);
