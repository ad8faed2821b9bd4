// Block rendering: pitch, level and pair of a note, loops, headroom, sample
// formats, and the edge cases of slices, limits and overflow.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/EngineTestKit.h"
#include "tests/support/CaseNames.h"

using namespace enginetest;

namespace {

int ZeroCrossings(const std::vector<SInt32>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i) n += (v[i - 1] < 0) != (v[i] < 0);
    return n;
}

SInt64 Peak(const std::vector<SInt32>& v, size_t from = 0) {
    SInt64 p = 0;
    for (size_t i = from; i < v.size(); ++i) p = std::max<SInt64>(p, std::llabs(v[i]));
    return p;
}

// The frame gains of a note at full volume, expression and zone level, at the
// centre pan, on the new curves without velocity modulation, worked out by
// hand from the curves: the pan curve gives 88 at 127 - 64 = 63 (left) and
// 89 at 64 (right); the amplitude index round(2 x 127^3 / 127^2 + 1) = 255
// has the curve's 255; (255 x 88 x 255) >> 15 = 174 and (255 x 89 x 255) >> 15
// = 176; the full envelope and LFO gains add (4096 x 4096) >> 20 = 16.
constexpr SInt64 kCentreGainLeft = 174 * 16, kCentreGainRight = 176 * 16;

// A long sine whose zone has a 100-block attack, then full level.
void LoadSineWithSlowAttack(CDRE& e) {
    LoadSingle(e, Sine(0.01, 1000000, 0.9));
    e.Zone(0, 0).envelope =
        BufferEnvelope{1, {0, 4096, 4096, 4096, 4096, 0}, {4096 * 65536 / 100, 0, 0, 0, 0}, {100, 0, 0, 0, 0}};
}

}  // namespace

TEST(Render, NoVoicesGiveZerosEverywhere) {
    auto e = MakeEngine();
    Block b = Render(*e);
    for (auto& pair : b.out)
        for (auto& side : pair)
            for (SInt32 x : side) EXPECT_EQ(x, 0);
}

TEST(Render, ANoteSoundsAtItsPitchAndLevelOnItsPair) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(441.0 / 44100, 200000, 1.0));  // 441 Hz at root 60
    e->slotOutput[0] = 2;
    Send(*e, 0x90, 72, 127);  // an octave up: 882 Hz
    std::vector<SInt32> left, other;
    for (int i = 0; i < 1378; ++i) {  // one second
        Block b = Render(*e);
        left.insert(left.end(), b.out[2][0], b.out[2][0] + 32);
        for (int p : {0, 1, 3}) other.insert(other.end(), b.out[p][0], b.out[p][0] + 32);
    }
    EXPECT_NEAR(ZeroCrossings(left), 2 * 882, 4);
    EXPECT_EQ(Peak(other), 0);
    // Full-scale 16-bit on the 24-bit scale, shifted by 4, times the left frame gain.
    const double expected = double((32767 * 256) >> 4) * double(kCentreGainLeft);
    EXPECT_NEAR(double(Peak(left, 1000)), expected, 0.01 * expected);
}

TEST(Render, AMonoZoneAtCentrePanSendsTheSameSampleToBothSides) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.013, 100000, 0.7));
    Send(*e, 0x90, 60, 100);
    Render(*e);  // the gains ramp up in the first block
    // Each side is the same sample (shifted by 4) times that side's gain.
    bool sounded = false;
    for (int i = 0; i < 10; ++i) {
        Block b = Render(*e);
        for (int f = 0; f < 32; ++f) {
            const SInt64 left = b.out[0][0][f], right = b.out[0][1][f];
            ASSERT_EQ(left % kCentreGainLeft, 0) << f;
            ASSERT_EQ(right % kCentreGainRight, 0) << f;
            ASSERT_EQ(left / kCentreGainLeft, right / kCentreGainRight) << f;
            sounded = sounded || left != 0;
        }
    }
    EXPECT_TRUE(sounded);
}

TEST(Render, ALoopPlaysItsFramesOverAndOver) {
    auto e = MakeEngine();
    SampleSpec spec;
    for (int f = 0; f < 1000; ++f) spec.values.push_back(f < 100 ? 0 : (f - 100) * 300);  // a ramp in the loop
    spec.loopStart = 100;
    spec.loopEnd = 199;
    LoadSingle(*e, spec);
    e->slotTrack[0] = 0;
    Send(*e, 0x90, 60, 127);
    std::vector<SInt32> out = RenderSide(*e, 40, 0, 0);
    // After the first 100 frames the ramp repeats every 100 frames.
    for (size_t i = 200; i + 100 < out.size(); ++i) ASSERT_EQ(out[i], out[i + 100]) << i;
    EXPECT_NE(e->voiceChannel[0], kFreeVoice);
    EXPECT_LE(e->voicePos[0] >> 12, 199u);
}

TEST(Render, AOneShotEndsInsideABlockAndIsFreedInTheNext) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 50, 0.9));
    Send(*e, 0x90, 60, 127);
    Render(*e);
    Block b = Render(*e);  // frames 32..49 of the sample
    EXPECT_NE(b.out[0][0][17], 0);
    for (int f = 19; f < 32; ++f) EXPECT_EQ(b.out[0][0][f], 0);
    EXPECT_EQ(e->voiceReleased[0], 1);
    Render(*e);
    EXPECT_EQ(e->voiceChannel[0], kFreeVoice);
}

TEST(Render, HeadroomFourIs24DecibelsLower) {
    auto quiet = MakeEngine(), loud = MakeEngine();
    for (CDRE* e : {quiet.get(), loud.get()}) {
        LoadSingle(*e, Sine(0.01, 100000, 0.9));
        Send(*e, 0x90, 60, 127);
    }
    quiet->headroom = 4;
    const auto a = RenderSide(*quiet, 20, 0, 0), b = RenderSide(*loud, 20, 0, 0);
    EXPECT_NEAR(double(Peak(b, 320)) / double(Peak(a, 320)), 16.0, 0.01);
}

TEST(Render, AVoiceWithAnEnvelopeIndexOfZeroWaitsWithoutMoving) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.9));
    e->Zone(0, 0).envelope = BufferEnvelope{1, {0, 4096, 4096, 4096, 4096, 0}, {65536 / 2, 0, 0, 0, 0}, {8192, 0, 0, 0, 0}};
    Send(*e, 0x90, 60, 127);
    Render(*e);
    EXPECT_EQ(e->voicePos[0], 0u);  // level index still 0
    Render(*e);
    EXPECT_GT(e->voicePos[0], 0u);
}

struct FormatCase {
    int bytes, channels;
};

class SampleFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SampleFormats, EveryFormatPlaysOnTheSameScale) {
    const FormatCase c = GetParam();
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.9, c.bytes, c.channels));
    Send(*e, 0x90, 60, 127);
    const auto out = RenderSide(*e, 20, 0, 0);
    // 0.9 of full scale on the 24-bit scale, shifted by 4, times the left frame gain.
    const double expected = 0.9 * 8388607 / 16 * double(kCentreGainLeft);
    EXPECT_NEAR(double(Peak(out, 100)), expected, 0.02 * expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleFormats,
                         ::testing::Values(FormatCase{1, 1}, FormatCase{2, 1}, FormatCase{3, 1}, FormatCase{4, 1},
                                           FormatCase{1, 2}, FormatCase{2, 2}, FormatCase{3, 2}, FormatCase{4, 2}),
                         [](const auto& info) {
                             return std::string(info.param.channels == 1 ? "Mono" : "Stereo") +
                                    std::to_string(8 * info.param.bytes) + "Bit";
                         });

// --- Edge cases: one-frame and short slices, output pairs, limits, overflow ---

TEST(RenderEdges, AOneFrameSliceUsesTheTargetGain) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.9));
    Send(*e, 0x90, 60, 127);
    Render(*e, 32);
    Block b = Render(*e, 1);  // a host buffer of 33 frames: the ramp would divide by zero
    EXPECT_EQ(e->voiceRampGain[0][0], UInt32(e->voiceGain[0][0]) * 4096u * 4096u);
    EXPECT_NE(b.out[0][0][0], 0);
}

TEST(RenderEdges, ShortSlicesKeepEngineTimeExact) {
    // The same note rendered in 32-frame blocks and in slices of 32 and 1
    // (a host buffer of 33 frames): the envelope reaches its stages at the
    // same frames and the LFO-driven filter stays stable.
    auto whole = MakeEngine(), sliced = MakeEngine();
    for (CDRE* e : {whole.get(), sliced.get()}) {
        LoadSineWithSlowAttack(*e);
        e->slotFilter[0] = FilterPacket{1, {}, 800, 100, 0, 0, 0, 0, {}};
        e->slotLFO[0] = LFOPacket{1, {}, 100, 0, 100, 0, 0, {}};
        Send(*e, 0x90, 60, 127);
    }
    for (int b = 0; b < 33 * 40; ++b) Render(*whole, 32);
    for (int b = 0; b < 40 * 32; ++b) {
        Render(*sliced, 32);
        Render(*sliced, 1);
    }
    // Both have played 40 * 33 * 32 frames.
    EXPECT_EQ(whole->voicePos64[0] + whole->voicePos[0], sliced->voicePos64[0] + sliced->voicePos[0]);
    EXPECT_EQ(whole->envStage[0], sliced->envStage[0]);
    EXPECT_EQ(sliced->envStage[0], 3);
    EXPECT_NEAR(whole->lfoValue[0], sliced->lfoValue[0], 0.05);  // within one knot's change
    EXPECT_TRUE(std::isfinite(sliced->voiceFilter[0][0]->Get(kFilterY1)));
    EXPECT_GT(sliced->voiceFilter[0][0]->cutoff, 0.0f);
}

TEST(RenderEdges, ShortSlicesStepTheEnvelopeOncePer32Frames) {
    // Mid-attack, 33 blocks of 32 frames and 32 slices of 32 + 1 frames are the
    // same engine time: the envelope has stepped the same number of times.
    auto whole = MakeEngine(), sliced = MakeEngine();
    for (CDRE* e : {whole.get(), sliced.get()}) {
        LoadSineWithSlowAttack(*e);
        Send(*e, 0x90, 60, 127);
    }
    for (int b = 0; b < 33; ++b) Render(*whole, 32);
    for (int b = 0; b < 32; ++b) {
        Render(*sliced, 32);
        Render(*sliced, 1);
    }
    ASSERT_EQ(whole->envStage[0], 0);  // still in the 100-block attack
    EXPECT_EQ(sliced->envStage[0], whole->envStage[0]);
    EXPECT_EQ(sliced->envCounter[0], whole->envCounter[0]);
    EXPECT_EQ(sliced->envLevel[0], whole->envLevel[0]);
}

TEST(RenderEdges, AnOutputPairOutsideTheBufferPlaysOnPairZero) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.9));
    e->slotOutput[0] = 255;  // a bank row with output 0
    Send(*e, 0x90, 60, 127);
    Render(*e);
    Block b = Render(*e);
    EXPECT_NE(b.out[0][0][31], 0);
    EXPECT_EQ(e->voiceOutput[0], 0);
}

struct LimitCase {
    UInt32 voiceLimit;
    SInt8 headroom;
    int voices;     // voices that may sound
    int shift;      // the mix shift used
};

class OutOfRangeLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(OutOfRangeLimits, AreClampedWhereTheyAreRead) {
    const LimitCase c = GetParam();
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.9));
    e->voiceLimit = c.voiceLimit;
    e->headroom = c.headroom;
    for (int k = 30; k < 130 && k < 128; ++k) Send(*e, 0x90, UInt8(k), 127);
    Render(*e);
    Render(*e);
    EXPECT_EQ(ActiveVoices(*e), c.voices);
    EXPECT_EQ(e->MixShift(), c.shift);
}

INSTANTIATE_TEST_SUITE_P(Limits, OutOfRangeLimits,
                         ::testing::Values(LimitCase{0, 0, 1, 4}, LimitCase{200, 0, 64, 4}, LimitCase{64, 100, 64, 31},
                                           LimitCase{10, -5, 10, 4}),
                         [](const auto& info) {
                             return "VoiceLimit" + std::to_string(info.param.voiceLimit) + "Headroom" +
                                    testnames::SignedNumber(info.param.headroom);
                         });

TEST(RenderEdges, ALoudMixSaturatesInsteadOfWrapping) {
    // 64 identical voices sum to 64 times one voice, clipped at the 32-bit range.
    auto one = MakeEngine(), many = MakeEngine();
    for (CDRE* e : {one.get(), many.get()}) {
        LoadSingle(*e, Sine(0.003, 100000, 1.0));
        e->slotFilter[0] = FilterPacket{1, {}, 150, 100, 0, 0, 0, 100, {}};  // resonance and gain at their tops
    }
    Send(*one, 0x90, 60, 127);
    for (int v = 0; v < 64; ++v) Send(*many, 0x90, 60, 127);
    int clipped = 0;
    for (int b = 0; b < 100; ++b) {
        Block single = Render(*one), sum = Render(*many);
        for (int i = 0; i < 32; ++i) {
            const SInt64 exact = 64 * SInt64(single.out[0][0][i]);
            const SInt64 want = exact > INT32_MAX ? INT32_MAX : exact < INT32_MIN ? INT32_MIN : exact;
            ASSERT_EQ(sum.out[0][0][i], want) << b << " " << i;
            clipped += exact != want;
        }
    }
    EXPECT_GT(clipped, 0);
}

// An LFO filter depth beyond +-100 would take the cutoff below 0, where the
// low-pass runs away for good (its history turns to infinities, the voice to
// silence). The cutoff stops at 0 instead: once the LFO brings it back up, in
// the second half of the LFO's period, the voice sounds again as the sample
// can: at most 16383 x 256 >> 4 at a gain of 4080, times the Q 1 low-pass's
// peak of 1 / sqrt(0.75), and well above a quarter of that.
TEST(RenderEdges, AnLfoFilterDepthBeyond100LeavesAFilterThatRecovers) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 1000000, 0.5));
    e->slotFilter[0] = FilterPacket{1, {}, 2000, 0, 0, 0, 0, 0, {}};
    e->slotLFO[0] = LFOPacket{1, {}, 100, 0, -300, 100, 0, {}};  // 10 Hz (138 blocks), filter depth -300
    Send(*e, 0xB0, 1, 127);  // the whole depth
    Send(*e, 0x90, 60, 127);
    RenderSide(*e, 72, 0, 0);  // the LFO's first half: the cutoff collapses
    const std::vector<SInt32> back = RenderSide(*e, 64, 0, 0);
    const double bound = 16383.0 * 256 / 16 * 4080 / std::sqrt(0.75);
    EXPECT_LT(double(Peak(back)), bound);
    EXPECT_GT(double(Peak(back)), bound / 4);
}

// Neighbouring frames a full scale apart, read between them: the difference
// (2^24 on the 24-bit scale, 2^20 after the shift by 4) times a fraction of
// 3072/4096 is beyond 32 bits, and the frame comes out between the two all
// the same. The sample alternates +32767 and -32768 in an 8-frame loop
// (parity kept across the wrap); at 1.75 frames per output frame, reached
// by a rate of 1.75 x 44100 at the root key, output frame i lies at 1.75 i,
// falling from + to - with the fraction 3072 every eighth frame. A loop that
// ends inside every block is read frame by frame with every kernel set.
TEST(RenderEdges, FramesBetweenFullScaleNeighboursLieBetweenThem) {
    auto e = MakeEngine();
    SampleSpec spec;
    for (int f = 0; f < 8; ++f) spec.values.push_back(f % 2 == 0 ? 32767 : -32768);
    spec.rate = 77175.0f;
    spec.loopStart = 0;
    spec.loopEnd = 7;
    LoadSingle(*e, spec);
    Send(*e, 0x90, 60, 127);
    const std::vector<SInt32> out = RenderSide(*e, 8, 0, 0);
    ASSERT_EQ(e->voiceStep[0], 7168u);  // 4096 x 77175 / 44100
    for (size_t i = 32; i < out.size(); ++i) {  // after the first block's gain ramp
        const double at = 1.75 * double(i), frac = at - std::floor(at);
        const double s0 = (SInt64(at) % 2 == 0 ? 32767.0 : -32768.0) * 256;
        const double s1 = (SInt64(at) % 2 == 0 ? -32768.0 : 32767.0) * 256;
        const double expected = std::floor((s0 + (s1 - s0) * frac) / 16) * double(kCentreGainLeft);
        ASSERT_NEAR(double(out[i]), expected, 2.0 * double(kCentreGainLeft)) << "frame " << i;
    }
}

TEST(RenderEdges, HugeStepsAndLongNotesStayInRange) {
    auto e = MakeEngine();
    SampleSpec spec = Sine(0.01, 2000, 0.9);
    spec.rate = 3.0e9f;  // a step beyond 32 bits
    spec.loopStart = 10;
    spec.loopEnd = 1500;
    LoadSingle(*e, spec);
    e->slotLFO[0] = LFOPacket{1, {}, 100, 100, 0, 100, 0, {}};
    Send(*e, 0x90, 127, 127);
    Render(*e);
    EXPECT_EQ(e->voiceStep[0], 0xFFFFFFFFu);
    EXPECT_LE(e->voicePos[0] >> 12, 1500u);
    // A 10 Hz LFO after 13 hours of playing: t / period * 65536 is far beyond
    // 32 bits; the phase is taken modulo 65536 instead of overflowing (an
    // overflowed conversion reads entry 0 of the sine every time).
    e->lfoCounter[0] = 0x80000000u;
    for (int b = 0; b < 8; ++b) Render(*e);
    EXPECT_TRUE(std::isfinite(e->lfoValue[0]));
    EXPECT_GT(std::fabs(e->lfoValue[0]), 0.05f);
    EXPECT_LE(std::fabs(e->lfoValue[0]), 1.0f + 1e-6f);
}
