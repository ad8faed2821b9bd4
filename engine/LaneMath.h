// Eight lanes of the render's control arithmetic, as generic vectors that
// the compiler lowers to each kernel set's instructions. Every helper gives
// in each lane exactly the bits of the scalar operation it is named after,
// for every input, so that voices computed eight at a time match voices
// computed one by one.
#pragma once

#include <immintrin.h>

#include <cstring>

#include "engine/AngleCosSin.h"
#include "platform/carbon/MacTypes.h"

// The helpers are inlined only into the AVX2 and AVX-512 sets' functions, so
// they may use AVX, which both have (MaskOf does); each function that
// inlines them, up to the one that names its kernel set's target, says so too.
#define LANE_INLINE __attribute__((always_inline, target("avx"))) inline

namespace lanes {

constexpr int kLanes = 8;

typedef SInt32 Ints __attribute__((vector_size(kLanes * 4)));
typedef UInt32 Words __attribute__((vector_size(kLanes * 4)));
typedef float Floats __attribute__((vector_size(kLanes * 4)));
typedef double Doubles __attribute__((vector_size(kLanes * 8)));
typedef SInt64 Longs __attribute__((vector_size(kLanes * 8)));
typedef UInt64 Quads __attribute__((vector_size(kLanes * 8)));

// Eight consecutive values in memory, seen as a vector in place: *At(p) is
// loaded where it is read and stored where it is assigned. At gives a pointer
// rather than a reference because clang drops the lowered alignment of a
// vector typedef from a returned reference and then stores with instructions
// that demand 32-byte alignment, which these arrays do not have.
typedef UInt64 QuadsInMemory __attribute__((vector_size(kLanes * 8), aligned(8), may_alias));
typedef SInt32 IntsInMemory __attribute__((vector_size(kLanes * 4), aligned(4), may_alias));
typedef UInt32 WordsInMemory __attribute__((vector_size(kLanes * 4), aligned(4), may_alias));
typedef float FloatsInMemory __attribute__((vector_size(kLanes * 4), aligned(4), may_alias));
typedef SInt16 ShortsInMemory __attribute__((vector_size(kLanes * 2), aligned(2), may_alias));
typedef UInt8 BytesInMemory __attribute__((vector_size(kLanes), aligned(1), may_alias));

inline IntsInMemory* At(SInt32* p) { return reinterpret_cast<IntsInMemory*>(p); }
inline WordsInMemory* At(UInt32* p) { return reinterpret_cast<WordsInMemory*>(p); }
inline FloatsInMemory* At(float* p) { return reinterpret_cast<FloatsInMemory*>(p); }
inline ShortsInMemory* At(SInt16* p) { return reinterpret_cast<ShortsInMemory*>(p); }
inline BytesInMemory* At(UInt8* p) { return reinterpret_cast<BytesInMemory*>(p); }
inline const QuadsInMemory* At(const UInt64* p) { return reinterpret_cast<const QuadsInMemory*>(p); }
inline const IntsInMemory* At(const SInt32* p) { return reinterpret_cast<const IntsInMemory*>(p); }
inline const WordsInMemory* At(const UInt32* p) { return reinterpret_cast<const WordsInMemory*>(p); }
inline const FloatsInMemory* At(const float* p) { return reinterpret_cast<const FloatsInMemory*>(p); }
inline const ShortsInMemory* At(const SInt16* p) { return reinterpret_cast<const ShortsInMemory*>(p); }
inline const BytesInMemory* At(const UInt8* p) { return reinterpret_cast<const BytesInMemory*>(p); }

// Computing helpers take and return vectors wrapped in a struct (`.v` is the
// vector): a struct's calling convention does not depend on the vector
// registers of the kernel set the code is compiled for, so the same helpers
// serve every set without a change of ABI (and they are always inlined).
template <typename V>
struct Vec {
    V v;
    __attribute__((always_inline)) Vec(const V& x) : v(x) {}
    __attribute__((always_inline)) operator const V&() const { return v; }
};

// a < b for unsigned lanes (as signed lanes with the top bit flipped: a
// compare every kernel set has in one instruction).
LANE_INLINE Vec<Ints> UnsignedLess(const Words& a, const Words& b) {
    return Ints(a ^ 0x80000000u) < Ints(b ^ 0x80000000u);
}

LANE_INLINE Vec<Words> BitsOf(const Vec<Floats>& x) {
    return reinterpret_cast<Words>(x.v);
}

LANE_INLINE Vec<Floats> FloatsOf(const Vec<Words>& x) {
    return reinterpret_cast<Floats>(x.v);
}

// static_cast<float> of signed 32-bit values.
LANE_INLINE Vec<Floats> ToFloats(const Vec<Ints>& x) {
    return __builtin_convertvector(x.v, Floats);
}

// static_cast<float> of unsigned 32-bit values: from 2^31 on, half the value
// with its lowest bit kept as a sticky bit rounds the same way, then doubles.
LANE_INLINE Vec<Floats> ToFloats(const Vec<Words>& in) {
    const Words& x = in;
    const Ints high = Ints(x) < 0;
    const Floats low = ToFloats(Ints(x & 0x7FFFFFFFu));
    const Floats halved = ToFloats(Ints((x >> 1) | (x & 1))).v * 2.0f;
    return high ? halved : low;
}

// Truncation of floats known to lie in (-2^31, 2^31).
LANE_INLINE Vec<Ints> TruncateInRange(const Vec<Floats>& x) {
    return __builtin_convertvector(x.v, Ints);
}

// fastpow2 (foundation/utilities/NumericUtils.h), step for step.
LANE_INLINE Vec<Floats> Pow2(const Vec<Floats>& in) {
    const Floats& x = in;
    const Floats shifted = (x - 0.5f) + 12582912.0f;
    const Ints k = Ints(BitsOf(shifted).v - 0x4B400000u);
    const Floats f = x - ToFloats(k).v;
    const Floats p = 1.0f + f * (0.69606566f + f * (0.22449434f + f * 0.079440236f));
    return FloatsOf(BitsOf(p).v + (Words(k) << 23));
}

// RoundSaturate<UInt32>: halves away from zero; below 0 and NaN give 0, from
// 2^32 up the highest value. Floats from 2^31 up are whole numbers.
LANE_INLINE Vec<Words> RoundSaturateToWords(const Vec<Floats>& in) {
    const Floats& x = in;
    const Ints inRange = (x >= 0.0f) & (x < 4294967296.0f);
    const Ints high = x >= 2147483648.0f;
    const Floats low = inRange ? (high ? x - 2147483648.0f : x) : Floats{};
    const Ints whole = TruncateInRange(low);
    const Ints rounded = whole - Ints(low - ToFloats(whole).v >= 0.5f);
    const Words value = Words(rounded) + (Words(high) & 0x80000000u);
    return inRange ? value : Words(x >= 4294967296.0f);
}

// SaturateToInt<SInt64>(x) & 0xFFFF. Below 2^31 in magnitude the truncation
// itself; up to 2^39 the float is a multiple of 256, so a 256th of it is
// whole and exact; from there on a multiple of 2^16 (0), and from 2^63 up the
// highest value's low bits. NaN gives 0.
LANE_INLINE Vec<Ints> LowSixteenOfTruncation(const Vec<Floats>& in) {
    const Floats& x = in;
    const Floats magnitude = x < 0.0f ? -x : x;
    const Ints small = magnitude < 2147483648.0f;
    const Ints middle = magnitude < 549755813888.0f;  // 2^39
    const Ints direct = TruncateInRange(small ? x : Floats{});
    const Ints scaled = TruncateInRange((middle & ~small) ? x * 0.00390625f : Floats{}).v << 8;
    const Ints saturated = Ints(x >= 9223372036854775808.0f) & 0xFFFF;
    return (small ? direct : middle ? scaled : saturated) & 0xFFFF;
}

// SaturateToInt<int> of values that are NaN or lie in [0, 4096].
LANE_INLINE Vec<Ints> TruncateOrZero(const Vec<Floats>& in) {
    const Floats& x = in;
    return TruncateInRange(x == x ? x : Floats{});
}

// Signed 32-bit sums clamped to 0 .. 0x7FFFFFFF, as if in 64 bits.
LANE_INLINE Vec<Ints> AddClampedNonNegative(const Vec<Ints>& inA, const Vec<Ints>& inB) {
    const Ints &a = inA, &b = inB;
    const Ints sum = Ints(Words(a) + Words(b));
    const Ints overflow = ((a ^ sum) & (b ^ sum)) < 0;
    const Ints clamped = sum & ~Ints(sum < 0);
    return overflow ? (Ints(a > 0) & 0x7FFFFFFF) : clamped;
}

// Bit k set when byte k of the eight from p is not zero (eight voices' flags).
inline unsigned NonZeroBytes(const UInt8* p) {
    UInt64 w;
    std::memcpy(&w, p, sizeof w);
    const UInt64 high = (((w & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | w) & 0x8080808080808080ull;
    return unsigned((high * 0x0002040810204081ull) >> 56);
}

// Lanes set in `mask` (bit k for lane k) as a vector condition.
LANE_INLINE Vec<Ints> LaneMask(unsigned mask) {
    const Ints bit = {1, 2, 4, 8, 16, 32, 64, 128};
    return (bit & SInt32(mask)) != 0;
}

// Bit k set for each lane k whose condition holds (a condition's lanes are
// all ones or all zeros): the lanes' sign bits, in one instruction.
LANE_INLINE unsigned MaskOf(const Vec<Ints>& condition) {
    return unsigned(_mm256_movemask_ps(reinterpret_cast<__m256>(condition.v)));
}

// The ramp from C to T over n frames: C + i * ((T - C) / (n - 1)) rising,
// C - i * ((C - T) / (n - 1)) falling, both as C + i * delta with a delta that
// wraps for a fall; a one-frame slice takes T itself. The unsigned division
// is exact through doubles: a quotient's distance to the next whole number
// (at least 1/31) is far above a double's rounding.
struct Ramps {
    Words start, delta;
};

LANE_INLINE Ramps RampTowards(int n, const Vec<Words>& inFrom, const Vec<Words>& inTo) {
    const Words &from = inFrom, &to = inTo;
    if (n == 1) return {to, Words{}};
    const Ints rising = ~UnsignedLess(to, from).v;
    const Words span = rising ? to - from : from - to;
    if (MaskOf(span != 0) == 0) return {from, Words{}};  // no lane moves: no division
    const Doubles quotient =
        (__builtin_convertvector(Ints(span ^ 0x80000000u), Doubles) + 2147483648.0) / double(n - 1);
    const auto high = quotient >= 2147483648.0;
    const Words low = Words(__builtin_convertvector(high ? quotient - 2147483648.0 : quotient, Ints));
    const Words perFrame = low + (Words(__builtin_convertvector(high, Ints)) & 0x80000000u);
    return {from, rising ? perFrame : 0u - perFrame};
}

// cos w and sin w of the lanes in `wanted` (bit k for lane k), as
// angle::OfAngle gives them one by one; other lanes give 1 and 0.
struct CosSins {
    Floats c, s;
};

LANE_INLINE CosSins CosSinOfAngles(const Vec<Floats>& w, unsigned wanted) {
    const Floats angles = LaneMask(wanted).v ? w.v : Floats{};
    angle::Steps<Floats, Ints, Doubles, Longs>::Result r;
    angle::Steps<Floats, Ints, Doubles, Longs>::Evaluate(r, angles);
    CosSins out{r.c, r.s};
    if (const unsigned library = wanted & MaskOf(r.library)) {
        for (int k = 0; k < kLanes; ++k) {
            if (!(library >> k & 1)) continue;
            const angle::CosSin one = angle::ByLibrary(angles[k]);
            out.c[k] = one.c;
            out.s[k] = one.s;
        }
    }
    return out;
}

}  // namespace lanes
