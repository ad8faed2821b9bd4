// The resonant low-pass filter: limits, response at the cutoff, stability.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/CNewLowPass.h"

namespace {

// Peak amplitude of the filter's output for a sine, after it has settled.
double SinePeak(CNewLowPass& f, double hz, double amplitude) {
    // Blocks 0 to 200 (6432 frames) are skipped as the settling time, and the peak is taken over
    // the 199 blocks after them, at a rate of 44100.
    double peak = 0;
    for (int block = 0; block < 400; ++block) {
        SInt32 s[32];
        for (int i = 0; i < 32; ++i)
            s[i] = static_cast<SInt32>(amplitude * std::sin(2 * M_PI * hz * (block * 32 + i) / 44100.0));
        f.getSamplesFP(s, 32);
        if (block > 200)
            for (int i = 0; i < 32; ++i) peak = std::max(peak, std::fabs(double(s[i])));
    }
    return peak;
}

}  // namespace

TEST(Filter, CutoffLimits) {
    CNewLowPass f;
    // The arguments are cutoff, resonance and gain: a cutoff of 0 is raised to the floor of 0.1,
    // and 30000 is lowered to the upper limit.
    f.set_parameters(0, 1, 1);
    EXPECT_FLOAT_EQ(f.cutoff, 0.1f);
    f.set_parameters(30000, 1, 1);
    EXPECT_NEAR(f.cutoff, 22005.9f, 0.01f);
    f.set_parameters(-50, 1, 1);
    EXPECT_EQ(f.cutoff, -50.0f);  // not clamped
}

TEST(Filter, GainOfADCInputSettles) {
    CNewLowPass f;
    // A gain of 0.1 brings a constant 1000000 down to about 100000 after 100 blocks; ClearHist
    // then empties the history, so zero input gives exactly zero.
    f.set_parameters(1000, 1, 0.1f);
    SInt32 s[32];
    for (int block = 0; block < 100; ++block) {
        for (SInt32& x : s) x = 1000000;
        f.getSamplesFP(s, 32);
    }
    EXPECT_NEAR(s[31], 100000, 2);
    f.ClearHist();
    for (SInt32& x : s) x = 0;
    f.getSamplesFP(s, 32);
    for (SInt32 x : s) EXPECT_EQ(x, 0);
}

TEST(Filter, ResponseAtTheCutoffIsQAndFallsAbove) {
    // For each Q, the settled peak at the cutoff divided by the input amplitude must be Q within
    // 3%, and two octaves above the cutoff it must be below a tenth.
    for (float q : {1.0f, 4.0f}) {
        CNewLowPass f;
        f.set_parameters(2000, q, 1);
        EXPECT_NEAR(SinePeak(f, 2000, 100000) / 100000, q, 0.03 * q) << "Q " << q;
        f.ClearHist();
        EXPECT_LT(SinePeak(f, 8000, 100000) / 100000, 0.1);
    }
}

// A constant input held for 25 blocks drives the output to INT32_MAX; after the sign flips it must
// reach INT32_MIN rather than wrap, and the history must stay finite.
TEST(Filter, ExtremeResonanceAndGainClipInsteadOfWrapping) {
    CNewLowPass f;
    f.set_parameters(500, 11.0f, 10.0f);  // resonance 100, gain +100
    SInt32 s[32];
    for (int block = 0; block < 50; ++block) {
        for (SInt32& x : s) x = block < 25 ? 300000000 : -300000000;  // ten times that is beyond 32 bits
        f.getSamplesFP(s, 32);
        if (block == 24) {
            EXPECT_EQ(s[31], INT32_MAX);
        }
    }
    EXPECT_EQ(s[31], INT32_MIN);
    EXPECT_TRUE(std::isfinite(f.Get(kFilterY1)));
}
