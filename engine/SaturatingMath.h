// Conversions that saturate instead of wrapping. Every float-to-integer
// conversion of the engine goes through SaturateToInt so that an extreme
// filter or pitch setting clips instead of producing undefined values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

using SInt64Type = std::int64_t;

// Truncates toward zero like a C cast; values beyond the range of Int give
// its limits, NaN gives 0.
template <typename Int, typename Real>
inline Int SaturateToInt(Real x) {
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Real>);
    // The limits as Real values: lo is exact (a power of two or 0), hiExclusive
    // is max + 1, also a power of two, so both comparisons are exact.
    constexpr Real lo = static_cast<Real>(std::numeric_limits<Int>::min());
    constexpr Real hiExclusive = static_cast<Real>(std::numeric_limits<Int>::max() / 2 + 1) * 2;
    if (x != x) return 0;
    if (x < lo) return std::numeric_limits<Int>::min();
    if (x >= hiExclusive) return std::numeric_limits<Int>::max();
    return static_cast<Int>(x);
}

// Rounds to nearest with halves away from zero (as std::round), then
// saturates. Within the 64-bit range the rounding is done on the truncated
// value and the exact remainder, without a library call.
template <typename Int, typename Real>
inline Int RoundSaturate(Real x) {
    constexpr Real limit = Real(4611686018427387904.0);  // 2^62
    if (!(x > -limit && x < limit)) return SaturateToInt<Int>(std::round(x));
    SInt64Type whole = static_cast<SInt64Type>(x);
    const Real rest = x - static_cast<Real>(whole);  // exact
    if (rest >= Real(0.5)) ++whole;
    if (rest <= Real(-0.5)) --whole;
    return SaturateToInt<Int>(static_cast<Real>(whole));
}

inline std::int32_t SaturateToInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
