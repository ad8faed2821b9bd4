// Immutable byte strings.
#pragma once

#include "CFBase.h"

struct OpaqueCFData;
using CFDataRef = const OpaqueCFData*;

CFTypeID CFDataGetTypeID();
// Copies `length` bytes; null for a negative length or missing bytes.
CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);  // null for an empty data object
// Copies the bytes of `range`; a range outside the data copies nothing.
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);
