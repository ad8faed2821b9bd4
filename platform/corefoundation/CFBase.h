// Core Foundation's object model as our callers use it: opaque reference-
// counted objects with a type ID. Counts are atomic, so objects may be retained
// and released on any thread; the objects themselves are immutable except for
// mutable dictionaries, which are not locked.
#pragma once

#include "platform/carbon/MacTypes.h"

using CFIndex = long;
using CFTypeID = unsigned long;
using CFHashCode = unsigned long;
using CFOptionFlags = unsigned long;
using CFTypeRef = const void*;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

// Allocators are accepted for the callers' sake; every object uses the heap.
struct OpaqueCFAllocator;
using CFAllocatorRef = const OpaqueCFAllocator*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

using CFPropertyListRef = CFTypeRef;

CFTypeRef CFRetain(CFTypeRef object);   // null is refused (returns null)
void CFRelease(CFTypeRef object);       // null is ignored
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CFHashCode CFHash(CFTypeRef object);
