// The numeric and byte-order helpers of the utility library.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>

#include "foundation/utilities/NumericUtils.h"
#include "platform/carbon/TextUtils.h"

namespace {

// 2^x as the algorithm defines it, written another way: k by the current
// (round-to-nearest-even) rounding, the cubic, then scaling by 2^k.
float ReferencePow2(float x) {
    // k is x - 0.5 rounded to the nearest integer, ties to even. For x = 2.5 that is 2.0, so k = 2
    // and f = 0.5; for x = 1.0 it is 0.5, so k = 0 and f = 1. f therefore stays within [0, 1].
    const float k = std::nearbyint(x - 0.5f);
    const float f = x - k;
    // At f = 0 the cubic gives 1. At f = 1 it gives 1 + 0.69606566 + 0.22449434 + 0.079440236,
    // about 2.0000002, so neighbouring k join almost seamlessly.
    const float p = 1.0f + f * (0.69606566f + f * (0.22449434f + f * 0.079440236f));
    // ldexp multiplies by 2^k exactly, so any difference from fastpow2 lies in k or the cubic.
    return std::ldexp(p, int(k));
}

TEST(UtilityNumbers, FastPow2GivesTheAlgorithmsValuesExactly) {
    EXPECT_EQ(fastpow2(0.0f), 1.0f);
    EXPECT_NEAR(fastpow2(1.0f), 2.0f, 1e-6);
    EXPECT_NEAR(fastpow2(-1.0f), 0.5f, 1e-6);
    // The reference depends on the rounding mode through nearbyint, so exact equality holds only
    // under round-to-nearest.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    for (int i = -12000; i <= 12000; ++i) {  // -120 .. 120 in steps of 0.01, negative k included
        const float x = float(i) / 100.0f;
        EXPECT_EQ(fastpow2(x), ReferencePow2(x)) << x;
    }
    // 0.5, 1.5, 2.5 and -0.5 make x - 0.5 an exact integer or half, exercising the tie-to-even
    // choice of k. -125.7 and 126.4 sit near the ends of the float exponent range.
    for (float x : {-125.7f, -0.5f, 0.5f, 1.5f, 2.5f, 126.4f})  // ties and range ends
        EXPECT_EQ(fastpow2(x), ReferencePow2(x)) << x;
}

// Halves round to even: 0.5 gives 0, 2.5 gives 2 and -2.5 gives -2. Values beyond the SInt32 range
// saturate at INT_MAX or INT_MIN.
TEST(UtilityNumbers, RoundNum) {
    const std::pair<double, SInt32> cases[] = {
        {0.5, 0},  {0.5000001, 1},  {-1.7, -2}, {2.5, 2},          {-2.5, -2},
        {1.49, 1}, {-0.4, 0},       {3.51, 4},  {1e20, INT_MAX}, {-1e20, INT_MIN},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(roundNum(value), expected) << value;
}

TEST(UtilityNumbers, RankIntOrdersLargestFirstLowestIndexOnTies) {
    const SInt32 values[] = {5, 9, 9, 1};
    SInt32 order[4] = {};
    UInt8 flags[4] = {};
    RankInt(values, 4, order, flags);
    // The order lists indices by descending value: 9 at index 1, then 9 at index 2 (the lower
    // index first on a tie), then 5 at 0 and 1 at 3.
    EXPECT_EQ(std::vector<SInt32>(order, order + 4), (std::vector<SInt32>{1, 2, 0, 3}));
    RankInt(values, 0, order, flags);  // nothing to do
}

TEST(UtilityNumbers, Rand16StaysInRangeForLargeN) {
    // A fixed seed makes the 4000 draws for each n repeatable.
    qd_randSeed = 12345;
    for (SInt32 n : {1, 2, 100, 32768, 40000, 65535, 1000000}) {
        SInt32 highest = -1;
        for (int i = 0; i < 4000; ++i) {
            const SInt32 r = Rand16(n);
            ASSERT_GE(r, 0) << n;
            ASSERT_LT(r, n) << n;
            highest = std::max(highest, r);
        }
        // For n above 32768 the test also requires a draw above 32768 among the 4000, so results
        // are not confined to the lower half.
        if (n > 32768) {
            EXPECT_GT(highest, 32768) << n;  // the upper half is reached
        }
    }
}

TEST(UtilityNumbers, ModFixedAndByteOrder) {
    EXPECT_EQ(mod(7, 3), 1);
    // The result takes the sign of the dividend, as C's % does: -7 mod 3 is -1 and 7 mod -3 is 1.
    // INT_MIN mod -1 must give 0.
    EXPECT_EQ(mod(-7, 3), -1);
    EXPECT_EQ(mod(7, -3), 1);
    EXPECT_EQ(mod(INT_MIN, -1), 0);

    // The argument is read as unsigned 16.16 fixed point: 0xAC44 is 44100 with no fraction, and
    // 0x00018000 is 1 + 0x8000/65536 = 1.5.
    EXPECT_EQ(UnsignedFixedToDouble(0xAC440000u), 44100.0);
    EXPECT_EQ(UnsignedFixedToDouble(0x00018000u), 1.5);

    UInt8 bytes[] = {1, 2, 3, 4, 5};
    // Only the first n bytes are reversed in place, so the fifth byte stays 5. With n = 1 nothing
    // changes.
    ReverseByteOrder(bytes, 4);
    EXPECT_EQ(std::vector<UInt8>(bytes, bytes + 5), (std::vector<UInt8>{4, 3, 2, 1, 5}));
    ReverseByteOrder(bytes, 1);
    EXPECT_EQ(bytes[0], 4);
}

TEST(UtilityNumbers, InitUtilsSeedsFromTheClock) {
    qd_randSeed = 0;
    InitUtils();
    UInt32 now = 0;
    GetDateTime(&now);
    // The seed must come from GetDateTime seconds; the 2-second margin allows for a clock tick
    // between the two reads.
    EXPECT_NEAR(double(UInt32(qd_randSeed)), double(now), 2.0);
}

}  // namespace
