// Voice choice and start: layers, stealing, exclusive groups, loops, steps,
// filter settings, envelope stage lengths.
#include <gtest/gtest.h>

#include <utility>

#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

namespace {

// Four zones over every key of channel 0: a note starts four layers.
void LoadFourLayers(CDRE& e) {
    StRenderGate gate(&e);
    SetSlotDefaults(e, 0);
    for (int z = 0; z < 4; ++z) LoadZone(e, 0, z, Sine(0.01, 100000, 0.5));
    MapSlot(e, 0, 0);
    e.slotCount = 1;
    e.ready = 1;
}

}  // namespace

TEST(Voices, AFourLayerNoteUsesTheFirstFreeVoicesInLayerOrder) {
    auto e = MakeEngine();
    LoadFourLayers(*e);
    e->voiceLimit = 4;
    Send(*e, 0x90, 60, 100);
    Render(*e);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(e->voiceZone[v], v);
}

// A zone's pan byte above 127 reads as a negative pan (an empty row's -1
// arrives as 255): the voice plays at the nearest end of the pan range, as
// the zone pan given with it does, never louder on both sides.
TEST(Voices, AZonePanByteAbove127PlaysAtTheNearestEndOfThePanRange) {
    struct Case {
        UInt8 zonePan, playsAs;
    };
    const Case cases[] = {{255, 0}, {200, 0}, {128, 0}, {127, 127}, {0, 0}};
    for (const Case& c : cases) {
        auto gains = [](UInt8 zonePan) {
            auto e = MakeEngine();
            SampleSpec spec = Sine(0.01, 1000, 0.5);
            spec.pan = zonePan;
            LoadSingle(*e, spec);
            Send(*e, 0x90, 60, 100);
            Render(*e);
            return std::pair<int, int>(e->voiceGain[0][0], e->voiceGain[0][1]);
        };
        const auto [left, right] = gains(c.zonePan);
        const auto [wantLeft, wantRight] = gains(c.playsAs);
        EXPECT_EQ(left, wantLeft) << "zone pan " << int(c.zonePan);
        EXPECT_EQ(right, wantRight) << "zone pan " << int(c.zonePan);
        if (c.playsAs == 0) {
            EXPECT_EQ(right, 0) << "zone pan " << int(c.zonePan);  // hard left
        }
    }
}

TEST(Voices, StealsReleasedBeforeHeldBeforeSoundingLowestIndexFirst) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.5));
    e->voiceLimit = 3;
    Send(*e, 0x90, 60, 100);
    Send(*e, 0x90, 61, 100);
    Send(*e, 0x90, 62, 100);
    Render(*e);
    Send(*e, 0xB0, 64, 127);
    Send(*e, 0x80, 60, 0);  // voice 0 held
    Render(*e);
    Send(*e, 0xB0, 64, 0);  // voice 0 released
    Send(*e, 0xB0, 64, 127);
    Send(*e, 0x80, 61, 0);  // voice 1 held by the pedal again
    Render(*e);
    ASSERT_EQ(e->voiceReleased[0], 0);  // caught again by the second press
    // Make the states plain: 0 released, 1 held, 2 sounding.
    e->voiceReleased[0] = 1;
    e->voiceHeld[0] = 0;
    e->voiceHeld[1] = 1;
    e->voiceReleased[1] = 0;
    e->voiceHeld[2] = 0;
    Send(*e, 0x90, 70, 100);
    Render(*e);
    EXPECT_EQ(e->voiceKey[0], 70);
    e->voiceReleased[0] = 0;
    Send(*e, 0x90, 71, 100);
    Render(*e);
    EXPECT_EQ(e->voiceKey[1], 71);
    e->voiceHeld[1] = 0;
    const SInt32 lastOut[3][2] = {{900, 3}, {4, -900}, {5, -6}};
    for (int v = 0; v < 3; ++v) {
        e->voiceLastOut[v][0] = lastOut[v][0];
        e->voiceLastOut[v][1] = lastOut[v][1];
    }
    Send(*e, 0x90, 72, 100);
    Render(*e);
    EXPECT_EQ(e->voiceKey[2], 72);  // the quietest of the sounding voices
}

TEST(Voices, AnExclusiveGroupFreesTheOtherVoiceOnAnyChannel) {
    auto e = MakeEngine();
    {
        StRenderGate gate(e.get());
        SetSlotDefaults(*e, 0);
        SampleSpec spec = Sine(0.01, 100000, 0.5);
        spec.group = 3;
        LoadZone(*e, 0, 0, spec, 1, 60);
        LoadZone(*e, 0, 1, spec, 61, 127);
        MapSlot(*e, 0, 0);
        MapSlot(*e, 0, 1);
        e->ready = 1;
    }
    Send(*e, 0x90, 50, 100);
    Render(*e);
    Send(*e, 0x91, 70, 100);
    Render(*e);
    EXPECT_EQ(ActiveVoices(*e), 1);
    EXPECT_EQ(e->voiceZone[1], 1);
}

struct LoopCase {
    UInt32 frames, loopStart, loopEnd;
    UInt8 envelopeOn;
    bool loops;
};

class LoopChoice : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopChoice, LoopsOnlyWithAnEnvelopeAndAValidRange) {
    const LoopCase c = GetParam();
    auto e = MakeEngine();
    SampleSpec spec = Sine(0.01, c.frames, 0.5);
    spec.loopStart = c.loopStart;
    spec.loopEnd = c.loopEnd;
    LoadSingle(*e, spec);
    e->Zone(0, 0).envelope.on = c.envelopeOn;
    Send(*e, 0x90, 60, 100);
    Render(*e);
    EXPECT_EQ(e->voiceLooping[0], c.loops);
}

INSTANTIATE_TEST_SUITE_P(Zones, LoopChoice,
                         ::testing::Values(LoopCase{1000, 100, 199, 1, true}, LoopCase{1000, 100, 100, 1, false},
                                           LoopCase{1000, 100, 1000, 1, false}, LoopCase{1000, 100, 999, 1, true},
                                           LoopCase{1000, 100, 199, 0, false}),
                         [](const auto& info) {
                             const LoopCase& c = info.param;
                             return "Loop" + std::to_string(c.loopStart) + "To" + std::to_string(c.loopEnd) + "Of" +
                                    std::to_string(c.frames) + (c.envelopeOn ? "" : "WithoutEnvelope");
                         });

TEST(Voices, StepFollowsKeyRootAndRatesOrIgnoresThemWithoutTracking) {
    auto e = MakeEngine();
    SampleSpec spec = Sine(0.01, 100000, 0.5);
    spec.rate = 48000.0f;
    LoadSingle(*e, spec);
    Send(*e, 0x90, 72, 100);
    Render(*e);
    EXPECT_EQ(e->voiceStep[0], 8916u);  // an octave up: round(2 * 4096 * 48000 / 44100)
    e->slotTrack[0] = 0;
    Send(*e, 0x90, 40, 100);
    Render(*e);
    EXPECT_EQ(e->voiceStep[1], 4458u);
}

TEST(Voices, ANegativeRootKeyCountsBelowKeyZero) {
    auto e = MakeEngine();
    SampleSpec spec = Sine(0.01, 100000, 0.5);
    spec.root = -12;  // a row transposed below the keyboard
    LoadSingle(*e, spec);
    Send(*e, 0x90, 12, 100);
    Render(*e);
    EXPECT_EQ(e->voiceStep[0], 4u * 4096u);  // two octaves above the root, not 256 - 12
}

// A pitch more than 126 octaves from the root (an instrument tuning of +-2000
// semitones) plays at the step of 126 octaves: the largest step up, nothing
// down, never a step from a power of two beyond the float range.
TEST(Voices, TuningsFarBeyondTheKeyboardStopAt126Octaves) {
    struct Case {
        SInt32 instTuning;  // cents
        UInt32 step;        // round(2^126 x 4096) saturated; round(2^-126 x 4096)
    };
    for (const Case c : {Case{200000, 0xFFFFFFFFu}, Case{-200000, 0u}}) {
        auto e = MakeEngine();
        LoadSingle(*e, Sine(0.01, 1000, 0.5));
        e->slotTuning[0].instTuning = c.instTuning;
        Send(*e, 0x90, 60, 100);
        Render(*e);
        EXPECT_EQ(e->voiceStep[0], c.step) << c.instTuning;
    }
}

TEST(Voices, KeyRangesAreClampedForTheZoneTables) {
    EXPECT_EQ(CDRE::ClampKey(60 - 72), 0);
    EXPECT_EQ(CDRE::ClampKey(120 + 24), 127);
    EXPECT_EQ(CDRE::ClampKey(64), 64);
}

TEST(Voices, BreathDoublesTheCutoffAndTheCutoffStopsBelowNyquist) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.5));
    e->slotFilter[0].on = 1;
    e->slotFilter[0].breath = 100;
    e->slotFilter[0].keyTracking = 0;
    e->slotFilter[0].cutoff = 1000;
    Send(*e, 0xB0, 2, 127);
    Send(*e, 0x90, 60, 100);
    Render(*e);
    EXPECT_FLOAT_EQ(e->voiceFilter[0][0]->cutoff, 2000.0f);
    e->slotFilter[0].breath = 0;
    e->slotFilter[0].cutoff = 30000;
    e->SetFilterParams(0, 1.0f);
    // Given 22049 Hz, the filter itself stops at 0.499 of the rate.
    EXPECT_FLOAT_EQ(e->voiceFilter[0][0]->cutoff, 44100.0f * 0.499f);
}

TEST(Voices, EnvelopeStagesLastTheirLengthInBlocks) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 1000000, 0.5));
    {
        StRenderGate gate(e.get());
        // Attack 10 blocks, hold 5, decay 4 to half, release 8.
        e->Zone(0, 0).envelope =
            BufferEnvelope{1, {0, 4096, 4096, 2048, 4096, 0}, {4096 * 65536 / 10, 0, -2048 * 65536 / 4, 0, -4096 * 65536 / 8},
                           {10, 5, 4, 0, 8}};
    }
    Send(*e, 0x90, 60, 100);
    std::vector<int> stages;
    for (int b = 0; b < 22; ++b) {
        Render(*e);
        stages.push_back(e->envStage[0]);
    }
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3};
    EXPECT_EQ(stages, expected);
    EXPECT_EQ(e->envLevel[0], 2048 * 65536);
    Send(*e, 0x80, 60, 0);
    int blocks = 0;
    while (e->voiceChannel[0] != kFreeVoice && blocks < 100) {
        Render(*e);
        ++blocks;
    }
    EXPECT_EQ(blocks, 4);  // half level at an eighth per block: zero and freed in the fourth
}
