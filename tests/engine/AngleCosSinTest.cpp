// cos w and sin w of the filters' angles: the float nearest the exact value,
// one angle at a time and eight at a time with each kernel set, the same as
// the double functions rounded to float.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>

#include "engine/AngleCosSin.h"
#include "engine/CpuFeatures.h"
#include "tests/engine/AngleCosSinForms.h"

namespace {

using enginetest::CosSinOfEight;

UInt32 BitsOf(float f) {
    return std::bit_cast<UInt32>(f);
}

std::string FormName(KernelSet set) {
    return set == KernelSet::Baseline ? "one angle" : std::string("eight lanes ") + KernelSetName(set);
}

// Same bits, and NaN for NaN.
bool Same(float got, float want) {
    return BitsOf(got) == BitsOf(want) || (std::isnan(got) && std::isnan(want));
}

angle::CosSin DoubleFunctions(float w) {
    return {static_cast<float>(std::cos(static_cast<double>(w))), static_cast<float>(std::sin(static_cast<double>(w)))};
}

struct HardAngle {
    const char* name;
    UInt32 bits;
    float c, s;  // the nearest floats, from quadruple precision
};

// Angles where the C library's float functions miss the nearest float, or
// where the exact value lies almost halfway between two floats.
const HardAngle kHardAngles[] = {
    {"float functions miss, near 0.0004", 0x39E89769, 0x1.fffffcp-1f, 0x1.d12edp-12f},
    {"float functions miss, near 0.0008", 0x3A5352C7, 0x1.fffff6p-1f, 0x1.a6a58ap-11f},
    {"float functions miss, near 0.5", 0x3F000019, 0x1.c15268p-1f, 0x1.eaeeep-2f},
    {"float functions miss, near 2", 0x40000091, -0x1.aa2aa4p-2f, 0x1.d18d8cp-1f},
    {"float functions miss, near the highest cutoff", 0x4048866B, -0x1.fffb64p-1f, 0x1.12de7p-7f},
    {"halfway, just above 2^-12", 0x39800001, 0x1.fffffep-1f, 0x1.000002p-12f},
    {"halfway, near 0.1", 0x3DCF5597, 0x1.fd60e4p-1f, 0x1.9df5f2p-4f},
    {"halfway, near 0.22", 0x3E5FA70E, 0x1.f3d62p-1f, 0x1.bbc1dcp-3f},
    {"negative, float functions miss", 0xC048866B, -0x1.fffb64p-1f, -0x1.12de7p-7f},
    {"zero", 0x00000000, 1.0f, 0.0f},
    {"negative zero", 0x80000000, 1.0f, -0.0f},
    {"smallest subnormal", 0x00000001, 1.0f, 0x1p-149f},
    {"largest float below pi", 0x40490FDA, -1.0f, 0x1.4442d2p-23f},
};

TEST(FilterAngle, HardAnglesGiveTheNearestFloat) {
    for (const HardAngle& h : kHardAngles) {
        alignas(32) float w[8];
        for (float& x : w) x = std::bit_cast<float>(h.bits);
        for (const KernelSet form : kKernelSets) {
            angle::CosSin got[8];
            if (!CosSinOfEight(form, w, got)) continue;
            EXPECT_TRUE(Same(got[0].c, h.c)) << h.name << ", " << FormName(form) << ": cos " << got[0].c;
            EXPECT_TRUE(Same(got[0].s, h.s)) << h.name << ", " << FormName(form) << ": sin " << got[0].s;
        }
    }
}

// Angles of every size the filters take (from the smallest float to the
// highest cutoff's), negative ones, and ones beyond the series: the double
// functions rounded to float.
TEST(FilterAngle, RandomAnglesGiveTheDoubleFunctionsRounded) {
    std::mt19937 rng(20240613);
    std::uniform_int_distribution<UInt32> anyBits(0, 0x4048A000);  // up to 3.1348, every exponent alike
    std::uniform_real_distribution<float> uniform(0.0f, 3.14159f);
    const float special[] = {NAN, INFINITY, -INFINITY, 4.0f, 4.0000005f, -4.0000005f, 100.0f, 1e30f};
    int compared = 0;
    for (int round = 0; round < (1 << 17); ++round) {
        alignas(32) float w[8];
        for (int k = 0; k < 8; ++k) {
            const int kind = int(rng() % 16);
            w[k] = kind < 8 ? std::bit_cast<float>(anyBits(rng)) : uniform(rng);
            if (kind == 0) w[k] = -w[k];
            if (kind == 1 && rng() % 64 == 0) w[k] = special[rng() % 8];
        }
        for (const KernelSet form : kKernelSets) {
            angle::CosSin got[8];
            if (!CosSinOfEight(form, w, got)) continue;
            for (int k = 0; k < 8; ++k) {
                const angle::CosSin want = DoubleFunctions(w[k]);
                ASSERT_TRUE(Same(got[k].c, want.c) && Same(got[k].s, want.s))
                    << FormName(form) << ": w " << w[k] << " (bits " << std::hex << BitsOf(w[k]) << ") cos " << got[k].c
                    << " want " << want.c << ", sin " << got[k].s << " want " << want.s;
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 8 << 17);
}

// Lanes the render does not ask for are left at cos 0 = 1, sin 0 = 0,
// whatever they hold.
TEST(FilterAngle, LanesNotWantedGiveTheAngleZero) {
    alignas(32) const float w[8] = {0.5f, NAN, 2.0f, INFINITY, 1.0f, -3.0f, 1e30f, 0.25f};
    const unsigned wanted = 0x85;  // lanes 0, 2 and 7
    for (const KernelSet form : kKernelSets) {
        angle::CosSin got[8];
        if (!CosSinOfEight(form, w, got, wanted)) continue;
        for (int k = 0; k < 8; ++k) {
            const angle::CosSin want = wanted >> k & 1 ? DoubleFunctions(w[k]) : angle::CosSin{1.0f, 0.0f};
            EXPECT_TRUE(Same(got[k].c, want.c) && Same(got[k].s, want.s)) << FormName(form) << " lane " << k;
        }
    }
}

}  // namespace
