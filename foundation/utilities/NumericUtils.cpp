/*
 * Small numeric helpers: byte reversal, rounding with saturation, fixed-point conversion, a
 * selection ranking, scaled random numbers, a zero-safe remainder, and seeding of the system
 * generator from the clock.
 */
#include "foundation/utilities/NumericUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/carbon/TextUtils.h"

void ReverseByteOrder(void* p, SInt32 n) {
    if (!p || n < 2) return;
    auto* bytes = static_cast<UInt8*>(p);
    std::reverse(bytes, bytes + n);
}

SInt32 roundNum(double d) {
    const double magnitude = std::fabs(d);
    double whole = std::floor(magnitude);
    // Example: -2.5 has whole 2 and a fraction of exactly 0.5, so it stays -2, while 2.7 becomes
    // 3. A NaN input falls through to the isnan test.
    if (magnitude - whole > 0.5) whole += 1.0;  // an exact half stays at whole
    const double rounded = d < 0 ? -whole : whole;
    if (std::isnan(rounded)) return 0;
    return SInt32(std::clamp(rounded, double(std::numeric_limits<SInt32>::min()),
                             double(std::numeric_limits<SInt32>::max())));
}

double UnsignedFixedToDouble(UnsignedFixed u) { return double(u >> 16) + double(u & 0xFFFF) / 65536.0; }

void RankInt(const SInt32* values, SInt32 n, SInt32* order, UInt8* flags) {
    if (n < 1) return;
    std::fill(flags, flags + n, UInt8(1));
    for (SInt32 i = 0; i < n; ++i) {
        SInt32 best = -1;
        for (SInt32 j = 0; j < n; ++j)
            if (flags[j] && (best < 0 || values[j] > values[best])) best = j;
        order[i] = best;
        flags[best] = 0;
    }
}

SInt32 Rand16(SInt32 n) {
    if (n <= 0) return 0;
    // 64 bits: (r + 32767) x n overflows 32 bits once n passes 32768.
    const SInt64 r = Random();
    // Example: r = 32767 and n = 10 give 65534 × 10 / 65535 = 9.
    const SInt32 result = SInt32(((r + 32767) * SInt64(n)) / 65535);
    return result == n ? n - 1 : result;
}

SInt32 mod(SInt32 a, SInt32 b) {
    if (b == 0 || b == -1) return 0;  // -1 also keeps INT_MIN % -1 defined
    // % truncates toward zero, so mod(-7, 3) is -1.
    return a % b;
}

void InitUtils() {
    UInt32 seconds = 0;
    GetDateTime(&seconds);
    qd_randSeed = SInt32(seconds);
}
