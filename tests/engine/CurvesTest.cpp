// Lookup curves and the pan and amplitude calculations at spot values.
#include <gtest/gtest.h>

#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

TEST(Curves, EnvelopeAndAmplitudeCurvesAtTheirEnds) {
    auto e = MakeEngine();
    EXPECT_EQ(e->envCurveDb[0], 0);
    EXPECT_EQ(e->envCurveDb[1], 1);
    EXPECT_EQ(e->envCurveDb[4096], 4096);
    EXPECT_EQ(e->envCurveDb[4096 - 256], 2053);  // 6 dB below full: 256 steps of 96/4096 dB
    EXPECT_EQ(e->envCurveCosine[0], 0);
    EXPECT_EQ(e->envCurveCosine[2048], 1200);  // 4096 (1 - cos(pi/4))
    EXPECT_EQ(e->envCurveCosine[4096], 4096);
    EXPECT_EQ(e->ampTableOld[255], 255);
    EXPECT_EQ(e->ampTableOld[1], 1);  // rounds to 0, stored as 1
    unsigned char table[256];
    e->SetAmpMap(table);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(e->panCurveSine[127], 127);
    EXPECT_EQ(e->panCurveSine[0], 0);
    EXPECT_EQ(e->panCurveLog[0], 0);
    EXPECT_EQ(e->panCurveLog[127], 127);
    EXPECT_EQ(e->sineTable[16384], 1.0f);
    EXPECT_EQ(e->sineTable[0], 0.0f);
}

TEST(Curves, VelocityRows) {
    auto e = MakeEngine();
    for (int j = 0; j < 256; j += 17) EXPECT_EQ(e->velocityCurves[100][j], 255);  // row 0
    for (int j = 0; j < 256; j += 17) EXPECT_EQ(e->velocityCurves[150][j], j);    // row +50: identity
    EXPECT_EQ(e->velocityCurves[200][255], 255);
    EXPECT_EQ(e->velocityCurves[200][0], 0);
    EXPECT_EQ(e->velocityCurves[200][1], 1);  // convex row: rounds to 0 above index 0, stored as 1
    for (int j = 0; j < 256; j += 5) EXPECT_EQ(e->velocityCurves[100 - 30][j], e->velocityCurves[130][255 - j]);
}

TEST(Curves, CalcPanSpreadsTheZonePanOverTheChannelsRange) {
    auto e = MakeEngine();
    for (int z = 0; z < 128; z += 9) {
        EXPECT_EQ(e->CalcPan(64, static_cast<signed char>(z)), z);
        EXPECT_EQ(e->CalcPan(0, static_cast<signed char>(z)), 0);
        EXPECT_EQ(e->CalcPan(127, static_cast<signed char>(z)), 127);
    }
    EXPECT_EQ(e->CalcPan(32, 127), 64);
}

TEST(Curves, CalcAmpAtSpotValues) {
    auto e = MakeEngine();
    EXPECT_EQ(e->CalcAmp_New(127, 127, 127, 127, 0, 100, 127), (255 * 127 * 255) >> 15);
    EXPECT_EQ(e->CalcAmp_New(127, 0, 127, 127, 0, 100, 127), 0);
    EXPECT_EQ(e->CalcAmp_Old(127, 127, 127, 127, 100, 100, 127), 255);
    // Velocity modulation 0: every velocity alike; -100: the loudest velocity is the softest.
    const int g = e->CalcAmp_New(1, 127, 100, 127, 0, 100, 127);
    for (int v = 1; v < 128; v += 11) EXPECT_EQ(e->CalcAmp_New(UInt8(v), 127, 100, 127, 0, 100, 127), g);
    EXPECT_LT(e->CalcAmp_New(127, 127, 100, 127, -100, 100, 127), e->CalcAmp_New(20, 127, 100, 127, -100, 100, 127));
}
