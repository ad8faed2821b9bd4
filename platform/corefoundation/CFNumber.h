// Immutable numbers: integers up to 64 bits and floating-point values.
#pragma once

#include "CFBase.h"

struct OpaqueCFNumber;
using CFNumberRef = const OpaqueCFNumber*;

enum CFNumberType : CFIndex {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
};

CFTypeID CFNumberGetTypeID();
// Null for an unknown type or a missing value.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value);
// kCFNumberSInt64Type for integers, kCFNumberFloat64Type for floating point.
CFNumberType CFNumberGetType(CFNumberRef number);
Boolean CFNumberIsFloatType(CFNumberRef number);
// Converts to `type`; false when the value does not fit exactly (a value is
// still stored, cut or rounded as a C conversion would).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);
