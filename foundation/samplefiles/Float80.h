// The 80-bit IEEE extended numbers of AIFF files and extended sound headers:
// a sign bit and a 15-bit exponent (bias 16383), then a 64-bit mantissa with an
// explicit integer bit, big-endian, kept as the 10 stored bytes.
#pragma once

#include "platform/carbon/MacTypes.h"

struct Float80 {
    UInt8 bytes[10]{};
};

double Float80ToDouble(const Float80& value);
Float80 DoubleToFloat80(double value);
