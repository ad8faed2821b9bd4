// Lookup curves and the pan and amplitude calculations: at spot values, every
// table entry against values worked out elsewhere and against the curves'
// formulas (CurveFormulas.h), and the calculations over every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "tests/engine/CurveFormulas.h"
#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

// Checks each engine table at its ends and at a few points between them, where a value is easy to
// work out by hand; the whole tables are checked further down.
TEST(Curves, EnvelopeAndAmplitudeCurvesAtTheirEnds) {
    auto e = MakeEngine();
    EXPECT_EQ(e->envCurveDb[0], 0);
    EXPECT_EQ(e->envCurveDb[1], 1);
    EXPECT_EQ(e->envCurveDb[4096], 4096);
    // 4096 x 10^(-6/20) = 2052.9, rounded to 2053.
    EXPECT_EQ(e->envCurveDb[4096 - 256], 2053);  // 6 dB below full: 256 steps of 96/4096 dB
    EXPECT_EQ(e->envCurveCosine[0], 0);
    // Index 2048 puts the cosine's argument, pi i / 8192, at pi / 4: 4096 x 0.29289 = 1199.7,
    // rounded to 1200.
    EXPECT_EQ(e->envCurveCosine[2048], 1200);  // 4096 (1 - cos(pi/4))
    EXPECT_EQ(e->envCurveCosine[4096], 4096);
    EXPECT_EQ(e->ampTableOld[255], 255);
    // 255 x (1 - cos(pi / 510)) is about 0.0097.
    EXPECT_EQ(e->ampTableOld[1], 1);  // rounds to 0, stored as 1
    unsigned char table[256];
    // SetAmpMap fills the caller's 256 entries. The tables test below expects them to equal the
    // new amplitude curve, so here both ends are 0 and 255.
    e->SetAmpMap(table);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(e->panCurveSine[127], 127);
    EXPECT_EQ(e->panCurveSine[0], 0);
    EXPECT_EQ(e->panCurveLog[0], 0);
    EXPECT_EQ(e->panCurveLog[127], 127);
    // Index 16384 is a quarter of the 65536-entry period. The sine of a quarter of two pi (two pi
    // taken from pi as a float) rounds to exactly 1.0f.
    EXPECT_EQ(e->sineTable[16384], 1.0f);
    EXPECT_EQ(e->sineTable[0], 0.0f);
}

TEST(Curves, VelocityRows) {
    auto e = MakeEngine();
    // Rows are indexed by modulation + 100, so row 100 is modulation 0, full gain 255 at every
    // velocity. Steps of 17 reach both 0 and 255 (15 x 17).
    for (int j = 0; j < 256; j += 17) EXPECT_EQ(e->velocityCurves[100][j], 255);  // row 0
    // Row +50 has x = -10 + 20 x 49 / 99 = -0.10. That lies inside the |x| < 1 band, which the
    // formulas make the identity.
    for (int j = 0; j < 256; j += 17) EXPECT_EQ(e->velocityCurves[150][j], j);    // row +50: identity
    EXPECT_EQ(e->velocityCurves[200][255], 255);
    EXPECT_EQ(e->velocityCurves[200][0], 0);
    // Row +100 has x = 10: 255 x expm1(10 / 255) / expm1(10) is about 0.0005, which rounds to 0.
    EXPECT_EQ(e->velocityCurves[200][1], 1);  // convex row: rounds to 0 above index 0, stored as 1
    // Negative rows are the positive rows read backwards: row -30 column j is row +30 column 255 -
    // j. Steps of 5 reach 255 (51 x 5).
    for (int j = 0; j < 256; j += 5) EXPECT_EQ(e->velocityCurves[100 - 30][j], e->velocityCurves[130][255 - j]);
}

// Channel pan 64 spreads the zone pan over the whole range 0..127, so the zone pan comes out
// unchanged. Channel 0 narrows the range to 0..0, and channel 127 narrows it to 127..127.
TEST(Curves, CalcPanSpreadsTheZonePanOverTheChannelsRange) {
    auto e = MakeEngine();
    for (int z = 0; z < 128; z += 9) {
        EXPECT_EQ(e->CalcPan(64, static_cast<signed char>(z)), z);
        EXPECT_EQ(e->CalcPan(0, static_cast<signed char>(z)), 0);
        EXPECT_EQ(e->CalcPan(127, static_cast<signed char>(z)), 127);
    }
    // Channel 32 gives the range 0..64, and zone 127 reaches its top, 64.
    EXPECT_EQ(e->CalcPan(32, 127), 64);
}

TEST(Curves, CalcAmpAtSpotValues) {
    auto e = MakeEngine();
    // Volume, expression and level at 127 give amplitude index 255, whose entry is 255. Pan 127
    // gives log pan 127, and modulation 0 gives velocity gain 255. 255 x 127 x 255 = 8258175,
    // shifted right 15, is 252.
    EXPECT_EQ(e->CalcAmp_New(127, 127, 127, 127, 0, 100, 127), (255 * 127 * 255) >> 15);
    // A zero volume returns 0 before any table is read.
    EXPECT_EQ(e->CalcAmp_New(127, 0, 127, 127, 0, 100, 127), 0);
    // With velocity modulation 100 a velocity of 127 passes through as 127, every factor is at its
    // top, and the old formula rounds to 255.
    EXPECT_EQ(e->CalcAmp_Old(127, 127, 127, 127, 100, 100, 127), 255);
    // Velocity modulation 0: every velocity alike; -100: the loudest velocity is the softest.
    const int g = e->CalcAmp_New(1, 127, 100, 127, 0, 100, 127);
    // Row 100 holds 255 in every column, so at pan 100 the gain is g whatever the velocity.
    for (int v = 1; v < 128; v += 11) EXPECT_EQ(e->CalcAmp_New(UInt8(v), 127, 100, 127, 0, 100, 127), g);
    // Row -100 is row +100 reversed. Velocity 127 reads column 255, which is 0 there, so the
    // product is 0 and the new calculation falls to its floor of 1. Velocity 20 reads column 41,
    // far above 0.
    EXPECT_LT(e->CalcAmp_New(127, 127, 100, 127, -100, 100, 127), e->CalcAmp_New(20, 127, 100, 127, -100, 100, 127));
}

namespace {

// The curves as another program worked them out from their definitions (in
// double precision, rounded halves away from zero; see CurveFormulas.cpp for
// the definitions): the whole of the amplitude and pan curves, and spot values
// of the envelope curves, the velocity rows and the sine period.
constexpr UInt8 kAmpOld[256] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5,
    5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 10, 10, 11,
    11, 12, 12, 12, 13, 13, 14, 14, 15, 16, 16, 17, 17, 18, 18, 19,
    20, 20, 21, 21, 22, 23, 23, 24, 25, 25, 26, 27, 27, 28, 29, 30,
    30, 31, 32, 33, 33, 34, 35, 36, 37, 37, 38, 39, 40, 41, 42, 42,
    43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 52, 53, 54, 55, 56, 57,
    58, 59, 60, 61, 62, 63, 64, 65, 67, 68, 69, 70, 71, 72, 73, 74,
    75, 76, 77, 79, 80, 81, 82, 83, 84, 86, 87, 88, 89, 90, 91, 93,
    94, 95, 96, 98, 99, 100, 101, 103, 104, 105, 106, 108, 109, 110, 112, 113,
    114, 115, 117, 118, 119, 121, 122, 123, 125, 126, 127, 129, 130, 132, 133, 134,
    136, 137, 139, 140, 141, 143, 144, 146, 147, 148, 150, 151, 153, 154, 156, 157,
    159, 160, 161, 163, 164, 166, 167, 169, 170, 172, 173, 175, 176, 178, 179, 181,
    182, 184, 185, 187, 188, 190, 191, 193, 194, 196, 197, 199, 200, 202, 204, 205,
    207, 208, 210, 211, 213, 214, 216, 217, 219, 221, 222, 224, 225, 227, 228, 230,
    231, 233, 235, 236, 238, 239, 241, 242, 244, 246, 247, 249, 250, 252, 253, 255,
};
// Entry i is 255 ((sqrt 10 - 1)^(i / 255) - 1) / (sqrt 10 - 2). At i = 255 the power is sqrt 10 -
// 1, so the ratio is 1 and the entry is 255.
constexpr UInt8 kAmpNew[256] = {
    0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 9, 10,
    11, 12, 12, 13, 14, 14, 15, 16, 17, 17, 18, 19, 19, 20, 21, 22,
    22, 23, 24, 24, 25, 26, 27, 27, 28, 29, 30, 30, 31, 32, 33, 34,
    34, 35, 36, 37, 37, 38, 39, 40, 40, 41, 42, 43, 44, 44, 45, 46,
    47, 48, 48, 49, 50, 51, 52, 53, 53, 54, 55, 56, 57, 58, 58, 59,
    60, 61, 62, 63, 63, 64, 65, 66, 67, 68, 69, 70, 70, 71, 72, 73,
    74, 75, 76, 77, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88,
    88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103,
    104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
    120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135,
    137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 149, 150, 151, 152, 153,
    154, 155, 156, 158, 159, 160, 161, 162, 163, 164, 166, 167, 168, 169, 170, 172,
    173, 174, 175, 176, 177, 179, 180, 181, 182, 184, 185, 186, 187, 188, 190, 191,
    192, 193, 195, 196, 197, 198, 200, 201, 202, 203, 205, 206, 207, 209, 210, 211,
    213, 214, 215, 216, 218, 219, 220, 222, 223, 224, 226, 227, 229, 230, 231, 233,
    234, 235, 237, 238, 239, 241, 242, 244, 245, 246, 248, 249, 251, 252, 254, 255,
};
// Entry i is 127 sin(pi i / 254), so index 127 reaches a quarter period. For example, entry 64 is
// 127 x sin(0.7916) = 90.4, rounded to 90.
constexpr UInt8 kPanSine[128] = {
    0, 2, 3, 5, 6, 8, 9, 11, 13, 14, 16, 17, 19, 20, 22, 23,
    25, 27, 28, 30, 31, 33, 34, 36, 37, 39, 40, 42, 43, 45, 46, 48,
    49, 50, 52, 53, 55, 56, 58, 59, 60, 62, 63, 64, 66, 67, 68, 70,
    71, 72, 74, 75, 76, 77, 79, 80, 81, 82, 83, 85, 86, 87, 88, 89,
    90, 91, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 103, 104, 105,
    106, 107, 108, 109, 109, 110, 111, 112, 113, 113, 114, 115, 115, 116, 117, 117,
    118, 118, 119, 119, 120, 120, 121, 121, 122, 122, 123, 123, 124, 124, 124, 125,
    125, 125, 125, 126, 126, 126, 126, 126, 127, 127, 127, 127, 127, 127, 127, 127,
};
// Entry 64 is 127 x ln(1 + 64 / 127 / c) / ln((1 + c) / c), with c = (sqrt 2 - 1) / 2. That is 127
// x 1.2335 / 1.7627 = 88.9, rounded to 89.
constexpr UInt8 kPanLog[128] = {
    0, 3, 5, 8, 10, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33,
    34, 36, 38, 39, 41, 42, 44, 45, 47, 48, 50, 51, 52, 54, 55, 56,
    57, 59, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70, 71, 72, 73, 74,
    75, 76, 77, 78, 79, 80, 80, 81, 82, 83, 84, 85, 86, 86, 87, 88,
    89, 90, 90, 91, 92, 93, 94, 94, 95, 96, 96, 97, 98, 99, 99, 100,
    101, 101, 102, 103, 103, 104, 105, 105, 106, 106, 107, 108, 108, 109, 110, 110,
    111, 111, 112, 112, 113, 114, 114, 115, 115, 116, 116, 117, 117, 118, 119, 119,
    120, 120, 121, 121, 122, 122, 123, 123, 124, 124, 125, 125, 126, 126, 127, 127,
};

// Envelope curves at spot levels.
struct EnvelopeSpot {
    int index;
    UInt16 cosine, db;
};
// At index 2048 the decibel curve is at -48 dB: 4096 x 10^(-2.4) = 16.3, which rounds to 16. Index
// 1 of each curve rounds to 0 and is stored as 1.
constexpr EnvelopeSpot kEnvelopeSpots[] = {
    {0, 0, 0},        {1, 1, 1},         {2, 1, 1},         {3, 1, 1},         {16, 1, 1},
    {100, 3, 1},      {255, 20, 1},      {256, 20, 1},      {1000, 298, 1},    {2048, 1200, 16},
    {3000, 2425, 213}, {3840, 3695, 2053}, {4000, 3945, 3161}, {4095, 4094, 4085}, {4096, 4096, 4096},
};

// Velocity rows (modulation -100..100) at the columns of kVelocityColumns.
constexpr int kVelocityColumns[10] = {0, 1, 2, 3, 64, 127, 128, 200, 254, 255};
struct VelocitySpot {
    int row;
    UInt8 at[10];
};
// Rows +46 through +55 have |x| below 1 (x = -0.91 and +0.91 at the two ends), so they read as the
// identity. Rows +45 and +56 (x = -1.11 and +1.11) curve. Row -1 is row +1 reversed.
constexpr VelocitySpot kVelocitySpots[] = {
    {-100, {255, 245, 236, 227, 21, 2, 2, 1, 1, 0}},    {-60, {255, 253, 251, 248, 141, 71, 70, 22, 1, 0}},
    {-1, {255, 255, 255, 255, 255, 253, 253, 226, 10, 0}}, {0, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
    {1, {0, 10, 19, 28, 234, 253, 253, 255, 255, 255}},    {10, {0, 8, 16, 23, 222, 251, 251, 255, 255, 255}},
    {45, {0, 2, 3, 5, 93, 162, 163, 221, 254, 255}},       {46, {0, 1, 2, 3, 64, 127, 128, 200, 254, 255}},
    {55, {0, 1, 2, 3, 64, 127, 128, 200, 254, 255}},       {56, {0, 1, 1, 2, 40, 92, 93, 174, 253, 255}},
    {75, {0, 1, 1, 1, 4, 20, 20, 86, 250, 255}},           {100, {0, 1, 1, 1, 1, 2, 2, 29, 245, 255}},
};

struct SineSpot {
    int index;
    float value;
};
// Index 8192 is an eighth of the period, where the sine is sqrt 2 / 2.
constexpr SineSpot kSineSpots[] = {
    {0, 0.0f},
    {1, 0x1.921fb6p-14f},
    {100, 0x1.3a278ap-7f},
    {8192, 0x1.6a09e6p-1f},
    {16383, 1.0f},
    {16384, 1.0f},
    {30000, 0x1.0c91b8p-2f},
    {32768, -0x1.777a5cp-24f},  // sin of two pi as a float holds it, not quite 0
    {49152, -1.0f},
    {65535, -0x1.9163f8p-14f},
};

// One set of curve tables: the engine's or the formulas'.
struct CurveSet {
    // Given to SCOPED_TRACE, so a failure says whether the engine or the formulas missed.
    std::string whose;
    // These pointers are not owned: they point into the engine or into the formulas' tables, which
    // are built once.
    const UInt8* ampOld;
    const UInt8* ampNew;
    const UInt8* panSine;
    const UInt8* panLog;
    const UInt16* envCosine;
    const UInt16* envDb;
    // A pointer to rows of 256 entries, so velocity[100 + row][column] indexes all 201 rows the
    // same way for both sets.
    const UInt8 (*velocity)[256];
    const float* sine;
};

// The set points into `e`, so it is good only while that engine lives.
CurveSet EngineCurves(const CDRE& e) {
    return {"engine",         e.ampTableOld,  e.ampTableNew,    e.panCurveSine, e.panCurveLog,
            e.envCurveCosine, e.envCurveDb,   e.velocityCurves, e.sineTable};
}

CurveSet FormulaCurves() {
    const curves::Tables& f = curves::Formulas();
    return {"formulas", f.ampOld, f.ampNew, f.panSine, f.panLog, f.envCosine, f.envDb, f.velocity, f.sine};
}

// Every entry of an engine table against its formula; one failure names the first difference.
template <class T>
void ExpectEveryEntry(const char* table, const T* engine, const T* formula, int count) {
    // `first` is set at the first difference only, while `differing` counts every difference.
    int differing = 0, first = -1;
    for (int i = 0; i < count; ++i) {
        if (engine[i] == formula[i]) continue;
        if (differing++ == 0) first = i;
    }
    if (differing == 0) return;
    // The unary plus prints byte entries as numbers rather than as characters.
    ADD_FAILURE() << table << ": " << differing << " of " << count << " entries differ from the formula, first at "
                  << first << ": engine " << +engine[first] << ", formula " << +formula[first];
}

}  // namespace

TEST(Curves, TablesHoldTheValuesWorkedOutElsewhere) {
    auto e = MakeEngine();
    unsigned char callersTable[256];
    // The engine fills this table. It is checked against kAmpNew once both curve sets are done.
    e->SetAmpMap(callersTable);
    // The hand-worked tables are held to both sets, so the engine and the formulas are each
    // checked against independent numbers, not only against each other.
    for (const CurveSet& c : {EngineCurves(*e), FormulaCurves()}) {
        SCOPED_TRACE(c.whose);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(c.ampOld[i], kAmpOld[i]) << "old amplitude " << i;
            EXPECT_EQ(c.ampNew[i], kAmpNew[i]) << "new amplitude " << i;
        }
        for (int i = 0; i < 128; ++i) {
            EXPECT_EQ(c.panSine[i], kPanSine[i]) << "sine pan " << i;
            EXPECT_EQ(c.panLog[i], kPanLog[i]) << "log pan " << i;
        }
        for (const EnvelopeSpot& spot : kEnvelopeSpots) {
            EXPECT_EQ(c.envCosine[spot.index], spot.cosine) << "cosine envelope " << spot.index;
            EXPECT_EQ(c.envDb[spot.index], spot.db) << "decibel envelope " << spot.index;
        }
        for (const VelocitySpot& spot : kVelocitySpots)
            for (int k = 0; k < 10; ++k)
                EXPECT_EQ(c.velocity[100 + spot.row][kVelocityColumns[k]], spot.at[k])
                    << "velocity row " << spot.row << " column " << kVelocityColumns[k];
        for (const SineSpot& spot : kSineSpots) EXPECT_EQ(c.sine[spot.index], spot.value) << "sine " << spot.index;
    }
    for (int i = 0; i < 256; ++i) EXPECT_EQ(callersTable[i], kAmpNew[i]) << "caller's table " << i;
}

// Compares whole tables: all 4097 envelope entries, all 201 velocity rows and all 65536 sine
// entries, which the previous test checks only at spots.
TEST(Curves, EveryEntryOfTheEnginesTablesFollowsItsFormula) {
    auto e = MakeEngine();
    const curves::Tables& f = curves::Formulas();
    ExpectEveryEntry("old amplitude", e->ampTableOld, f.ampOld, 256);
    ExpectEveryEntry("new amplitude", e->ampTableNew, f.ampNew, 256);
    ExpectEveryEntry("sine pan", e->panCurveSine, f.panSine, 128);
    ExpectEveryEntry("log pan", e->panCurveLog, f.panLog, 128);
    ExpectEveryEntry("cosine envelope", e->envCurveCosine, f.envCosine, 4097);
    ExpectEveryEntry("decibel envelope", e->envCurveDb, f.envDb, 4097);
    for (int row = -100; row <= 100; ++row) {
        const std::string name = "velocity row " + std::to_string(row);
        ExpectEveryEntry(name.c_str(), e->velocityCurves[100 + row], f.velocity[100 + row], 256);
    }
    ExpectEveryEntry("sine", e->sineTable, f.sine, 65536);
    unsigned char callersTable[256];
    e->SetAmpMap(callersTable);
    ExpectEveryEntry("caller's amplitude table", callersTable, f.ampNew, 256);
}

// Both pans as the bytes the engine receives: a byte above 127 reads as a
// negative number (an empty row's pan, -1, arrives as 255) and gives the
// nearest end of the range, never an index past the pan curves.
TEST(Curves, CalcPanOfEveryChannelAndZonePanByte) {
    auto e = MakeEngine();
    struct Case {
        int channel, zone, pan;
    };
    // Worked case: bytes 200 and 200 read as -56 and -56. A channel pan below 64 gives the range 0
    // .. -112, and -56 / 127 x -112 = 49.4, rounded to 49. For 100 and 50 the range is 73..127,
    // and 73 + 50 / 127 x 54 = 94.3, rounded to 94.
    const Case cases[] = {
        {64, 255, 0},   {64, 128, 0},   {0, 255, 0},  {255, 64, 0},  {200, 200, 49}, {100, 50, 94},
        {30, 77, 36},   {90, 3, 55},    {128, 127, 0}, {127, 255, 127}, {65, 1, 4},  {63, 126, 125},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e->CalcPan(static_cast<signed char>(c.channel), static_cast<signed char>(c.zone)), c.pan)
            << c.channel << ", " << c.zone;
        EXPECT_EQ(curves::Pan(c.channel, c.zone), c.pan) << c.channel << ", " << c.zone;
    }
    int differing = 0;
    // Covers all 65536 pairs of channel and zone bytes. Every difference is counted, but only the
    // first five are reported, so a broad mismatch does not flood the output.
    for (int channel = 0; channel < 256; ++channel)
        for (int zone = 0; zone < 256; ++zone) {
            const int got = e->CalcPan(static_cast<signed char>(channel), static_cast<signed char>(zone));
            const int want = curves::Pan(channel, zone);
            if (got != want && differing++ < 5)
                ADD_FAILURE() << channel << ", " << zone << ": " << got << ", not " << want;
        }
    EXPECT_EQ(differing, 0);
}

// CalcAmp_New and CalcAmp_Old against their formulas: each argument over
// every byte with the others at a few settings, then random mixtures.
TEST(Curves, CalcAmpOfEveryByteOfEachArgument) {
    auto e = MakeEngine();
    struct Spot {
        int args[7];  // velocity, volume, pan, expression, velocity modulation, balance modulation, level
        int gainNew, gainOld;
    };
    // For the case 64, 200, 64 the volume byte 200 drives the amplitude index to 401, which is
    // held at 255. Velocity 64 in row +100 reads column 129, whose entry is 2, so 255 x 89 x 2 =
    // 45390 shifts down to 1.
    const Spot spots[] = {
        {{127, 127, 127, 127, 0, 100, 127}, 252, 255},  {{64, 100, 64, 90, 60, -40, 100}, 17, 27},
        {{1, 127, 127, 127, 100, 100, 127}, 1, 2},      {{127, 127, 127, 127, -100, 100, 127}, 1, 2},
        {{100, 50, 127, 127, 100, 100, 50}, 3, 7},      {{30, 127, 127, 127, -100, 100, 127}, 22, 163},
        {{255, 127, 127, 127, 100, 100, 127}, 252, 255}, {{64, 200, 64, 127, 100, 100, 127}, 1, 55},
        {{64, 127, 200, 127, 100, 100, 127}, 1, 77},    {{64, 127, 64, 127, 100, 100, -5}, 1, 1},
        {{90, 127, 64, 127, 127, -128, 127}, 9, 82},
    };
    // Each argument goes through the byte type the engine takes, so a signed argument of 200
    // arrives as -56 and an unsigned -5 arrives as 251.
    auto engineGain = [&](bool newCurves, const int (&a)[7]) {
        // A pointer to member function picks the calculation, and it is called on the engine
        // through `.*`.
        const auto calc = newCurves ? &CDRE::CalcAmp_New : &CDRE::CalcAmp_Old;
        return ((*e).*calc)(UInt8(a[0]), UInt8(a[1]), UInt8(a[2]), UInt8(a[3]), SInt8(a[4]), SInt8(a[5]),
                            SInt8(a[6]));
    };
    auto formulaGain = [](bool newCurves, const int (&a)[7]) {
        return (newCurves ? curves::AmpNew : curves::AmpOld)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    };
    for (const Spot& s : spots) {
        EXPECT_EQ(engineGain(true, s.args), s.gainNew) << "new curves, velocity " << s.args[0];
        EXPECT_EQ(engineGain(false, s.args), s.gainOld) << "old curves, velocity " << s.args[0];
        EXPECT_EQ(formulaGain(true, s.args), s.gainNew) << "formula, new curves, velocity " << s.args[0];
        EXPECT_EQ(formulaGain(false, s.args), s.gainOld) << "formula, old curves, velocity " << s.args[0];
    }
    struct Modulation {
        int value, modulation, result;
    };
    // Worked: 2 at modulation 50 has the base 127 x 0.5 = 63.5 and gives round(63.5 + 2 / 127 x
    // 63.5) = round(64.5) = 65. 255 at -100 gives 127 - 255 = -128, which is 128 modulo 256.
    const Modulation modulations[] = {{0, 0, 127},  {127, 0, 127}, {64, 100, 64},  {64, -100, 63},   {2, 50, 65},
                                      {100, 37, 117}, {127, -100, 0}, {255, 100, 255}, {255, -100, 128}};
    for (const Modulation& m : modulations)
        EXPECT_EQ(curves::Modulate(m.value, m.modulation), m.result) << m.value << " by " << m.modulation;

    int differing = 0;
    auto compare = [&](const int (&a)[7]) {
        for (bool newCurves : {true, false}) {
            const int got = engineGain(newCurves, a), want = formulaGain(newCurves, a);
            // Both curve sets share one count. After five reported differences, the rest are
            // counted silently.
            if (got == want || differing++ >= 5) continue;
            ADD_FAILURE() << (newCurves ? "new" : "old") << " curves, arguments " << a[0] << " " << a[1] << " "
                          << a[2] << " " << a[3] << " " << a[4] << " " << a[5] << " " << a[6] << ": " << got
                          << ", not " << want;
        }
    };
    // Base settings: one argument of one setting is swept over all 256 bytes while the other six
    // keep the setting's values.
    const int settings[][7] = {{127, 127, 64, 127, 100, 100, 127}, {64, 100, 127, 90, 60, -40, 100},
                               {1, 1, 1, 1, -100, 0, 1},           {100, 127, 30, 127, 0, -100, 127},
                               {127, 64, 100, 50, 37, 73, 64},     {20, 90, 127, 127, -55, 100, 20}};
    for (const auto& setting : settings)
        for (int arg = 0; arg < 7; ++arg) {
            const bool isSigned = arg >= 4;  // the modulations and the level
            for (int byte = 0; byte < 256; ++byte) {
                int a[7];
                std::copy(std::begin(setting), std::end(setting), a);
                // For the signed arguments the byte is read through SInt8, so 128..255 become
                // -128..-1, as the engine would receive them.
                a[arg] = isSigned ? int(SInt8(UInt8(byte))) : byte;
                compare(a);
            }
        }
    // A fixed seed makes the random mixtures the same on every run.
    std::mt19937 rng(2103);
    std::uniform_int_distribution<int> anyByte(0, 255);
    // 200000 mixtures with every argument drawn from all 256 bytes, each compared under both curve
    // sets.
    for (int i = 0; i < 200000; ++i) {
        int a[7];
        for (int arg = 0; arg < 7; ++arg) a[arg] = arg >= 4 ? int(SInt8(UInt8(anyByte(rng)))) : anyByte(rng);
        compare(a);
    }
    // A single expectation on the full count, so the run fails even when the differences went past
    // the five that were reported.
    EXPECT_EQ(differing, 0);
}
