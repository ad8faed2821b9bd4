/*
 * Converts between doubles and the 10-byte big-endian extended format, whose mantissa has an
 * explicit integer bit in its top position.
 */
#include "foundation/samplefiles/Float80.h"

#include <cmath>

#include "platform/carbon/Endian.h"

double Float80ToDouble(const Float80& value) {
    const UInt16 signAndExponent = endian::LoadBE16(value.bytes);
    const UInt64 mantissa = (UInt64(endian::LoadBE32(value.bytes + 2)) << 32) |
                            endian::LoadBE32(value.bytes + 6);
    const int exponent = signAndExponent & 0x7FFF;
    const double sign = (signAndExponent & 0x8000) ? -1.0 : 1.0;
    if (exponent == 0 && mantissa == 0) return 0.0 * sign;
    // Shifting out the integer bit leaves the fraction: any bit set means NaN, none means
    // infinity.
    if (exponent == 0x7FFF) return mantissa << 1 ? std::nan("") : sign * HUGE_VAL;
    // For example, 44100 is stored with exponent 16398 and mantissa 44100 × 2^48, and ldexp with
    // 16398 − 16446 = −48 gives back 44100.
    return sign * std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

Float80 DoubleToFloat80(double value) {
    Float80 result;
    UInt16 signAndExponent = std::signbit(value) ? 0x8000 : 0;
    UInt64 mantissa = 0;
    value = std::fabs(value);
    if (std::isnan(value) || std::isinf(value)) {
        signAndExponent |= 0x7FFF;
        mantissa = std::isnan(value) ? (UInt64(3) << 62) : (UInt64(1) << 63);
    } else if (value != 0.0) {
        int exponent = 0;
        // The fraction lies in [0.5, 1), so ldexp by 64 puts its leading bit at bit 63, and
        // exponent − 1 matches; 1.0 gives 0.5 × 2^1, stored as exponent 16383 and mantissa 2^63.
        const double fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent
        signAndExponent |= static_cast<UInt16>(exponent - 1 + 16383);
        mantissa = static_cast<UInt64>(std::ldexp(fraction, 64));
    }
    endian::StoreBE16(result.bytes, signAndExponent);
    endian::StoreBE32(result.bytes + 2, static_cast<UInt32>(mantissa >> 32));
    endian::StoreBE32(result.bytes + 6, static_cast<UInt32>(mantissa));
    return result;
}
