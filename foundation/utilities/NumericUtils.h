// Numeric and byte-order helpers. fastpow2 runs in the engine's render loop:
// it is defined here so that it inlines, and it allocates and calls nothing.
#pragma once

#include <bit>

#include "platform/carbon/MacTypes.h"

// Approximate 2^x in single precision: k = x - 0.5 rounded to the nearest
// integer (ties to even) by adding 1.5 x 2^23, f = x - k, a cubic for 2^f,
// then k added to the result's binary exponent. x must keep that exponent in
// the single-precision range.
inline float fastpow2(float x) {
    constexpr float kRoundingBias = 12582912.0f;  // 1.5 x 2^23, bits 0x4B400000
    constexpr UInt32 kRoundingBiasBits = 0x4B400000u;
    const float shifted = (x - 0.5f) + kRoundingBias;
    const SInt32 k = static_cast<SInt32>(std::bit_cast<UInt32>(shifted) - kRoundingBiasBits);
    const float f = x - static_cast<float>(k);
    const float p = 1.0f + f * (0.69606566f + f * (0.22449434f + f * 0.079440236f));
    return std::bit_cast<float>(std::bit_cast<UInt32>(p) + (static_cast<UInt32>(k) << 23));
}

// Reverses n bytes in place (big-endian fields after reading, before writing).
void ReverseByteOrder(void* p, SInt32 n);
// Nearest integer; an exact half rounds toward zero. Saturates at the 32-bit range.
SInt32 roundNum(double d);
// Unsigned 16.16 fixed point to double.
double UnsignedFixedToDouble(UnsignedFixed u);
// order[i] = index of the i-th largest value (lowest index first among equals);
// flags is scratch of n bytes.
void RankInt(const SInt32* values, SInt32 n, SInt32* order, UInt8* flags);
// Pseudo-random 0..n-1 from the system's 16-bit generator.
SInt32 Rand16(SInt32 n);
// Remainder with the sign of a (b must not be 0).
SInt32 mod(SInt32 a, SInt32 b);
// Seeds the system's generator with the date and time.
void InitUtils();
