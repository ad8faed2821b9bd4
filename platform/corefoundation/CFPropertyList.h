// Property lists as XML text: dictionaries (with string keys), strings, data,
// integers and reals. This is how a host keeps a plug-in's saved state in a
// song file and reads it back.
#pragma once

#include "CFData.h"
#include "CFString.h"

enum : CFOptionFlags {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
};

// The XML text of a property list; null when it holds an object that has no
// property-list form (or a dictionary key that is not a string).
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList);

// Parses XML text made by the writer above or by other property-list writers.
// Null on any fault, with `errorString` (when given) set to a new string that
// says what was wrong; the caller releases it. Dictionaries come back mutable.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString);
