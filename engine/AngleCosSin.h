// cos w and sin w of a filter's angle, each the float nearest the exact
// value, for one angle or eight at a time.
//
// The angle (a float) is taken to double, brought within a quarter turn of
// zero, and the series of cos and sin are summed there in double precision.
// The sums lie within two units in their last place of the exact values, so
// they round to the nearest floats unless an exact value lies almost halfway
// between two floats. Such an angle (about one in twenty million), an angle
// beyond the series' range or NaN, and an angle below the normal floats
// (whose sine rounds among the subnormals) take (float)std::cos((double)w)
// and (float)std::sin((double)w) instead, which round the same way. So the
// results are the same bits whatever the kernel set (the same double
// operations in the same order) and whatever the C library's float
// functions. bench/engine/AngleCosSinCheck.cpp compares them, for every
// float angle from -4 to 4, with the double functions rounded and with the
// nearest floats worked out in quadruple precision.
#pragma once

#include <cmath>
#include <type_traits>

#include "platform/carbon/MacTypes.h"

namespace angle {

// Angles of at most this magnitude take the series.
constexpr double kSeriesLimit = 4.0;

// A lane whose sum's 29 bits below a float's precision lie within this many
// units of the halfway pattern (bit 28 alone) is rounded by the library.
constexpr UInt64 kHalfwayMargin = 64;

struct CosSin {
    float c, s;
};

// The steps on one angle or on a vector of eight: F its floats, I integers
// of 32 bits, D doubles and L integers of 64 bits. Conditions are all bits
// set where they hold, and taken on 32-bit lanes (which every vector set
// compares well). Vectors go by reference (a vector returned would take a
// calling convention of the kernel set).
template <typename F, typename I, typename D, typename L>
struct Steps {
    static constexpr double kTwoOverPi = 0.6366197723675814;
    // Pi / 2 as a multiple of 2^-49 (so that a float angle less up to three
    // of it is exact) and the rest, about 2^-54; what both leave out, below
    // 2^-108, is far below what any reduced angle needs.
    static constexpr double kHalfPiHigh = 1.5707963267948966;
    static constexpr double kHalfPiLow = 6.123233995736766e-17;
    static constexpr SInt32 kSign = SInt32(0x80000000u);
    static constexpr SInt32 kSeriesLimitBits = 0x40800000;   // 4.0f
    static constexpr SInt32 kSmallestNormalBits = 0x00800000;  // 2^-126
    static constexpr bool kScalar = std::is_same_v<F, float>;
    static_assert(float(kSeriesLimit) == 4.0f);

    struct Result {
        F c, s;
        I library;                    // lanes the library must round
        D cosMagnitude, sinMagnitude;  // |cos w| and |sin w| before rounding
    };

    template <typename C>
    __attribute__((always_inline)) static void Holds(I& out, const C& condition) {
        if constexpr (kScalar)
            out = condition ? -1 : 0;
        else
            out = condition;
    }

    template <typename To, typename From>
    __attribute__((always_inline)) static void Convert(To& out, const From& x) {
        if constexpr (kScalar)
            out = static_cast<To>(x);
        else
            out = __builtin_convertvector(x, To);
    }

    // Lanes whose double lies within the margin of a float's halfway point:
    // its 29 bits below a float's precision near bit 28 alone.
    __attribute__((always_inline)) static void NearHalfway(I& out, const D& x) {
        I low;
        Convert(low, __builtin_bit_cast(L, x) & 0x1FFFFFFF);
        const I offset = low - 0x10000000;
        I above, below;
        Holds(above, offset <= SInt32(kHalfwayMargin));
        Holds(below, offset >= -SInt32(kHalfwayMargin));
        out = above & below;
    }

    __attribute__((always_inline)) static void Evaluate(Result& out, const F& w) {
        const I bits = __builtin_bit_cast(I, w);
        const I magnitude = bits & 0x7FFFFFFF;
        // Beyond the series (or NaN), and angles below the normal floats
        // (whose sine would round among the subnormals): the library.
        I beyond, tiny, nonzero;
        Holds(beyond, magnitude > kSeriesLimitBits);
        Holds(tiny, magnitude < kSmallestNormalBits);
        Holds(nonzero, magnitude != 0);
        out.library = beyond | (tiny & nonzero);
        D a;
        Convert(a, __builtin_bit_cast(F, magnitude & ~out.library));
        // a = k pi / 2 + r, |r| at most a little over pi / 4.
        I k;
        Convert(k, a * kTwoOverPi + 0.5);
        D kd;
        Convert(kd, k);
        const D r = (a - kd * kHalfPiHigh) - kd * kHalfPiLow;
        const D z = r * r;
        const D sinR =
            r + r * z *
                    (-1.0 / 6 +
                     z * (1.0 / 120 +
                          z * (-1.0 / 5040 +
                               z * (1.0 / 362880 +
                                    z * (-1.0 / 39916800 + z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000)))))));
        const D cosR =
            1.0 + z * (-1.0 / 2 +
                       z * (1.0 / 24 +
                            z * (-1.0 / 720 +
                                 z * (1.0 / 40320 +
                                      z * (-1.0 / 3628800 +
                                           z * (1.0 / 479001600 +
                                                z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000))))))));
        // cos(k pi / 2 + r) and sin(k pi / 2 + r) by quarter turns: the
        // magnitudes, rounded, then their signs (rounding is symmetric).
        I odd, cosNegative, sinNegative;
        Holds(odd, (k & 1) != 0);
        Holds(cosNegative, ((k + 1) & 2) != 0);
        Holds(sinNegative, (k & 2) != 0);
        L wideOdd;
        Convert(wideOdd, odd);
        const L sinRBits = __builtin_bit_cast(L, sinR), cosRBits = __builtin_bit_cast(L, cosR);
        out.cosMagnitude = __builtin_bit_cast(D, (wideOdd & sinRBits) | (~wideOdd & cosRBits));
        out.sinMagnitude = __builtin_bit_cast(D, (wideOdd & cosRBits) | (~wideOdd & sinRBits));
        I cosHalfway, sinHalfway;
        NearHalfway(cosHalfway, out.cosMagnitude);
        NearHalfway(sinHalfway, out.sinMagnitude);
        out.library |= cosHalfway | sinHalfway;
        F c, s;
        Convert(c, out.cosMagnitude);
        Convert(s, out.sinMagnitude);
        // sin is odd: it also takes the angle's sign.
        out.c = __builtin_bit_cast(F, __builtin_bit_cast(I, c) ^ (cosNegative & kSign));
        out.s = __builtin_bit_cast(F, __builtin_bit_cast(I, s) ^ (sinNegative & kSign) ^ (bits & kSign));
    }
};

// The library's rounding of one angle.
inline CosSin ByLibrary(float w) {
    return {static_cast<float>(std::cos(static_cast<double>(w))), static_cast<float>(std::sin(static_cast<double>(w)))};
}

// One angle.
inline CosSin OfAngle(float w) {
    using S = Steps<float, SInt32, double, SInt64>;
    S::Result r;
    S::Evaluate(r, w);
    if (r.library) return ByLibrary(w);
    return {r.c, r.s};
}

}  // namespace angle
