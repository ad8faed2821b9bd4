// The MIDI ring: what ProcessPacket keeps and how, ring order and overflow,
// and the drain's handling of notes, controllers, programs and banks.
#include <gtest/gtest.h>

#include <random>

#include "engine/LayerMap.h"
#include "tests/engine/EngineTestKit.h"
#include "tests/support/CaseNames.h"

using namespace enginetest;

namespace {

// One row of the filter table: the packet sent, the engine's bankMode for the call, whether
// ProcessPacket keeps it and, when kept, the packet expected in ring slot 0 after any rewrite.
struct FilterCase {
    const char* name;
    DorvuMIDIPacket in;
    bool bank;
    bool kept;
    DorvuMIDIPacket stored;  // what the ring holds (and the caller's packet after the call)
};

class ProcessPacketFilter : public ::testing::TestWithParam<FilterCase> {};

}  // namespace

// A fresh engine starts with ringWrite at -1, so a kept packet moves it to 0 and lands in slot 0,
// while a dropped one leaves it at -1. The caller's packet is checked too, because rewrites such
// as velocity 0 to note-off, or controller 107 to 7, are made on it in place.
TEST_P(ProcessPacketFilter, KeepsRewritesOrDrops) {
    const FilterCase& c = GetParam();
    auto e = MakeEngine();
    e->bankMode = c.bank;
    DorvuMIDIPacket p = c.in;
    e->ProcessPacket(&p);
    if (!c.kept) {
        EXPECT_EQ(e->ringWrite, -1) << c.name;
        return;
    }
    ASSERT_EQ(e->ringWrite, 0) << c.name;
    const DorvuMIDIPacket& slot = e->midiRing[0];
    EXPECT_EQ(slot.status, c.stored.status) << c.name;
    EXPECT_EQ(slot.data1, c.stored.data1) << c.name;
    EXPECT_EQ(slot.data2, c.stored.data2) << c.name;
    EXPECT_EQ(p.status, c.stored.status) << c.name;
    EXPECT_EQ(p.data1, c.stored.data1) << c.name;
}

// Notes and pitch bend pass only with data bytes below 128. Controllers pass only for the numbers
// the drain handles, with 107 and 110 stored as 7 and 10. Bank select and program change pass only
// in bank mode. Start and stop pass, while clock and system exclusive drop. Each case's name
// becomes a CamelCase test name.
INSTANTIATE_TEST_SUITE_P(
    Messages, ProcessPacketFilter,
    ::testing::Values(
        FilterCase{"note on", {0x91, 60, 100, 0, 0}, false, true, {0x91, 60, 100, 0, 0}},
        FilterCase{"note on velocity 0 becomes note off", {0x93, 60, 0, 0, 0}, false, true, {0x83, 60, 0, 0, 0}},
        FilterCase{"note off", {0x80, 60, 64, 0, 0}, false, true, {0x80, 60, 64, 0, 0}},
        FilterCase{"controller 107 is volume", {0xB0, 107, 90, 0, 0}, false, true, {0xB0, 7, 90, 0, 0}},
        FilterCase{"controller 110 is pan", {0xB2, 110, 5, 0, 0}, false, true, {0xB2, 10, 5, 0, 0}},
        FilterCase{"sustain", {0xB0, 64, 127, 0, 0}, false, true, {0xB0, 64, 127, 0, 0}},
        FilterCase{"unused controller", {0xB0, 5, 1, 0, 0}, false, false, {}},
        FilterCase{"bank select without a bank", {0xB0, 0, 1, 0, 0}, false, false, {}},
        FilterCase{"bank select with a bank", {0xB0, 0, 1, 0, 0}, true, true, {0xB0, 0, 1, 0, 0}},
        FilterCase{"program without a bank", {0xC0, 5, 0, 0, 0}, false, false, {}},
        FilterCase{"program with a bank", {0xC0, 5, 0, 0, 0}, true, true, {0xC0, 5, 0, 0, 0}},
        FilterCase{"polyphonic pressure", {0xA0, 60, 5, 0, 0}, false, false, {}},
        FilterCase{"channel pressure", {0xD0, 60, 0, 0, 0}, false, false, {}},
        FilterCase{"pitch bend", {0xE0, 1, 64, 0, 0}, false, true, {0xE0, 1, 64, 0, 0}},
        FilterCase{"start", {0xFA, 0, 0, 0, 0}, false, true, {0xFA, 0, 0, 0, 0}},
        FilterCase{"stop", {0xFC, 0, 0, 0, 0}, false, true, {0xFC, 0, 0, 0, 0}},
        FilterCase{"clock", {0xF8, 0, 0, 0, 0}, false, false, {}},
        FilterCase{"system exclusive", {0xF0, 1, 2, 0, 0}, false, false, {}},
        // Outside bytes that would index the note map out of range.
        FilterCase{"key above 127", {0x90, 200, 100, 0, 0}, false, false, {}},
        FilterCase{"velocity above 127", {0x90, 60, 200, 0, 0}, false, false, {}},
        FilterCase{"controller value above 127", {0xB0, 7, 128, 0, 0}, false, false, {}},
        FilterCase{"program above 127", {0xC0, 130, 0, 0, 0}, true, false, {}},
        FilterCase{"running-status data byte", {0x45, 60, 100, 0, 0}, false, false, {}},
        FilterCase{"zero status", {0x00, 60, 100, 0, 0}, false, false, {}}),
    [](const auto& info) { return testnames::CamelCase(info.param.name); });

// MakeEngine leaves noteMemory on, so the first note-on records key 61. With noteMemory cleared, a
// later note-on leaves lastNoteKey unchanged.
TEST(MidiRing, NoteMemoryKeepsTheLastKey) {
    auto e = MakeEngine();
    Send(*e, 0x90, 61, 100);
    EXPECT_EQ(e->lastNoteKey, 61);
    e->noteMemory = 0;
    Send(*e, 0x90, 62, 100);
    EXPECT_EQ(e->lastNoteKey, 61);
}

// 1024 note-ons fill slots 0 to 1023 with nothing drained, slot 0 holding key 0 (i & 127 with i
// 0). The next packet wraps ringWrite to 0 and finds slot 0 unread; because ready is set, that
// packet is lost, ready clears and midiOverflowError is raised. With ready at 0, the following
// packet replaces the unread key 1 in slot 1.
TEST(MidiRing, TheMessageAfterAFullRingOverflowsWhileReady) {
    auto e = MakeEngine();
    e->ready = 1;
    for (int i = 0; i < 1024; ++i) Send(*e, 0x90, UInt8(i & 127), 1);
    EXPECT_EQ(e->ready, 1);
    EXPECT_EQ(e->ringWrite, 1023);
    Send(*e, 0x90, 99, 99);
    EXPECT_EQ(e->ready, 0);
    EXPECT_EQ(e->midiOverflowError, 1);
    EXPECT_EQ(e->ringWrite, 0);  // the index stays advanced
    EXPECT_EQ(e->midiRing[0].data1, 0);  // slot 0 keeps its unread message
    // Not ready: an occupied slot is overwritten.
    Send(*e, 0x90, 98, 98);
    EXPECT_EQ(e->midiRing[1].data1, 98);
}

// Three messages wait before one render, and the second volume wins, so channelVolume reads 90.
// Each slot taken gets status 0, ringRead stops at 3 on the first empty slot, and blockCounter
// reads 2 after the first block.
TEST(MidiRing, TheDrainTakesMessagesInOrderAndFreesTheirSlots) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.5));
    Send(*e, 0xB0, 7, 30);
    Send(*e, 0xB0, 7, 90);
    Send(*e, 0x90, 60, 100);
    Render(*e);
    EXPECT_EQ(e->channelVolume[0], 90);
    EXPECT_EQ(e->ringRead, 3u);
    EXPECT_EQ(e->midiRing[0].status, 0);
    EXPECT_EQ(e->blockCounter, 2u);
    EXPECT_EQ(ActiveVoices(*e), 1);
}

// The zone's envelope has an attack of 20 steps, sustain level 2048 and a release of -65536 per
// step. Note-on and note-off share one block, so the release starts from the sustain level rather
// than from the attack's 0. The one release step taken in the block gives 2048 * 65536 - 65536,
// and the voice stays allocated.
TEST(MidiRing, ANoteReleasedInItsFirstBlockReleasesFromTheSustainLevel) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.5));
    {
        StRenderGate gate(e.get());
        BufferEnvelope& env = e->Zone(0, 0).envelope;
        env = BufferEnvelope{1, {0, 4096, 4096, 2048, 4096, 0}, {0, 0, 0, 0, -65536}, {20, 0, 0, 0, 100}};
    }
    Send(*e, 0x90, 60, 100);
    Send(*e, 0x80, 60, 0);
    Render(*e);
    EXPECT_EQ(e->envStage[0], 4);
    EXPECT_EQ(e->envLevel[0], 2048 * 65536 - 65536);
    EXPECT_NE(e->voiceChannel[0], kFreeVoice);
}

// A note-off with the pedal down only holds the voice. Pedal up turns held into released (stage
// 4). Pressing the pedal again during that release catches the voice: released clears, and it
// moves to stage 5 and is held again.
TEST(MidiRing, SustainPedalHoldsReleasesAndCatches) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.5));
    Send(*e, 0xB0, 64, 127);
    Send(*e, 0x90, 60, 100);
    Render(*e);
    Send(*e, 0x80, 60, 0);
    Render(*e);
    EXPECT_EQ(e->voiceHeld[0], 1);
    EXPECT_EQ(e->voiceReleased[0], 0);
    Send(*e, 0xB0, 64, 0);
    Render(*e);
    EXPECT_EQ(e->voiceReleased[0], 1);
    EXPECT_EQ(e->envStage[0], 4);
    Send(*e, 0xB0, 64, 100);  // pressed again during the release: caught
    Render(*e);
    EXPECT_EQ(e->voiceReleased[0], 0);
    EXPECT_EQ(e->envStage[0], 5);
    EXPECT_EQ(e->voiceHeld[0], 1);
}

// The 20-frame sample runs out inside the first 32-frame block, which marks the voice released.
// The pedal pressed afterwards must not catch it: the next block frees it and writes 32 zero
// frames to the left side of pair 0.
TEST(MidiRing, ThePedalDoesNotReviveAOneShotThatHasEnded) {
    auto e = MakeEngine();
    SampleSpec spec = Sine(0.01, 20, 0.5);
    LoadSingle(*e, spec);
    {
        StRenderGate gate(e.get());
        e->Zone(0, 0).envelope.on = 0;  // no envelope: a caught voice would play on past its data
    }
    Send(*e, 0x90, 60, 100);
    Render(*e);  // the 20 frames end inside this block
    ASSERT_EQ(e->voiceReleased[0], 1);
    Send(*e, 0xB0, 64, 127);
    Block b = Render(*e);
    EXPECT_EQ(e->voiceChannel[0], kFreeVoice);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(b.out[0][0][i], 0);
}

// Volume 20 lowers the sounding voice's gain at once and marks the channel's volume as set. Reset
// (121) drops that mark, so the slot's own level returns with the earlier gain, while the
// modulation wheel sent after the reset sticks. Note 62 and all sound off in one drain leave no
// voice, because 120 frees voices where 123 only releases them.
TEST(MidiRing, ControllersChangeChannelStateAndSoundingVoices) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.5));
    Send(*e, 0x90, 60, 100);
    Render(*e);
    const UInt8 before = e->voiceGain[0][0];
    Send(*e, 0xB0, 7, 20);
    Render(*e);
    EXPECT_LT(e->voiceGain[0][0], before);
    EXPECT_EQ(e->channelVolumeSet[0], 1);
    Send(*e, 0xB0, 121, 0);  // reset: back to the slot's level
    Send(*e, 0xB0, 1, 99);
    Render(*e);
    EXPECT_EQ(e->voiceGain[0][0], before);
    EXPECT_EQ(e->channelVolumeSet[0], 0);
    EXPECT_EQ(e->channelMod[0], 99);
    Send(*e, 0xB0, 123, 0);  // all notes off
    Render(*e);
    EXPECT_EQ(e->voiceReleased[0], 1);
    Send(*e, 0x90, 62, 100);
    Send(*e, 0xB0, 120, 0);  // all sound off
    Render(*e);
    EXPECT_EQ(ActiveVoices(*e), 0);
}

// Continue (0xFB) starts an armed recording that waits for a start; stop halts it and sets
// recordFlush.
TEST(MidiRing, StartContinueAndStopDriveTheRecordingFlags) {
    auto e = MakeEngine();
    e->recordArmed = 1;
    e->recordWaitForStart = 1;
    Send(*e, 0xFB);
    Render(*e);
    EXPECT_EQ(e->recordRunning, 1);
    Send(*e, 0xFC);
    Render(*e);
    EXPECT_EQ(e->recordRunning, 0);
    EXPECT_EQ(e->recordFlush, 1);
}

namespace {

// Three slots of random zones as a bank loader writes them.
void LoadRandomBank(CDRE& e, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    StRenderGate gate(&e);
    for (int s = 0; s < 3; ++s) {
        SetSlotDefaults(e, s);
        // Slot s answers patch s + 1, slot 2 in bank 2 and the others in bank 0. A program change
        // matches these against program + 1 and the channel's stored bank.
        e.slotPatch[s] = static_cast<UInt8>(s + 1);
        e.slotBank[s] = static_cast<UInt8>(s == 2 ? 2 : 0);
        for (int z = 0; z < 30; ++z) {
            // Key ranges drawn from -10 up to 140 reach past both ends of the key range, and
            // velocity ranges may start at 0.
            const int lo = pick(-10, 127);
            const int loVel = pick(0, 127);
            LoadZone(e, s, z, Sine(0.01, 100, 0.5), lo, pick(lo, 140), loVel, pick(loVel, 127));
        }
    }
    e.slotCount = 3;
    e.bankMode = 1;
    e.ready = 1;
}

}  // namespace

// Program 1 on channel 5 finds slot 1 (patch 2) in bank 0, the channel's bank before any bank
// select. The expected map walks the slot's zones in order from key 1, filling at most four layers
// per key and velocity. The engine's map must match cell for cell, both when it comes from the
// slot's prepared layer map and when, with that map deleted, it comes from a search of the zones.
TEST(MidiRing, AProgramChangeEntersTheZonesOfTheSlotThatAnswers) {
    // With the map prepared when the load ended, and without (tables written
    // outside a gate scope): the same note map as a plain search of the zones.
    for (const auto& [prepared, seed] : {std::pair{true, 11u}, {true, 23u}, {true, 37u}, {false, 11u}}) {
        SCOPED_TRACE(seed);
        auto e = MakeEngine();
        LoadRandomBank(*e, seed);
        ASSERT_NE(e->slotLayerMap[1], nullptr);
        if (!prepared) {
            delete e->slotLayerMap[1];
            e->slotLayerMap[1] = nullptr;
        }
        Send(*e, 0xC5, 1, 0);  // program 1 in no bank: slot 1
        Render(*e);
        struct {
            UInt16 zone[128][128][4];
            SInt8 layers[128][128];
        } expected{};
        for (int z = 0; z < e->zoneCount[1]; ++z)
            for (int k = std::max<int>(1, e->Zone(1, z).loKey); k <= e->Zone(1, z).hiKey; ++k)
                for (int v = e->Zone(1, z).loVel; v <= e->Zone(1, z).hiVel; ++v)
                    if (expected.layers[k][v] < 4) expected.zone[k][v][expected.layers[k][v]++] = UInt16(z);
        for (int k = 0; k < 128; ++k)
            for (int v = 0; v < 128; ++v) {
                ASSERT_EQ(e->noteLayers[5][k][v], expected.layers[k][v]) << k << " " << v;
                for (int l = 0; l < expected.layers[k][v]; ++l) {
                    ASSERT_EQ(e->noteSlot[5][k][v][l], 1);
                    ASSERT_EQ(e->noteZone[5][k][v][l], expected.zone[k][v][l]);
                }
            }
        EXPECT_EQ(e->noteLayers[5][0][100], 0);  // key 0 is never entered
    }
}

// Bank select 1 is stored as 2, so program 2 finds slot 2 (patch 3, bank 2). Program 50 matches no
// slot and clears the channel's whole map.
TEST(MidiRing, BankSelectThenProgramFindsTheBanksSlotAndAnUnknownProgramSilences) {
    auto e = MakeEngine();
    LoadRandomBank(*e, 12);
    Send(*e, 0xB0, 0, 1);  // bank 1 (stored as 2)
    Send(*e, 0xC0, 2, 0);  // program 2: slot 2
    Render(*e);
    EXPECT_EQ(e->channelBank[0], 2);
    int layers = 0;
    for (int k = 0; k < 128; ++k) layers += e->noteLayers[0][k][64];
    ASSERT_GT(layers, 0);
    EXPECT_EQ(e->noteSlot[0][64][64][0] == 2 || e->noteLayers[0][64][64] == 0, true);
    Send(*e, 0xC0, 50, 0);
    Render(*e);
    for (int k = 0; k < 128; ++k) ASSERT_EQ(e->noteLayers[0][k][64], 0);
}

// Unload clears the zones' sample data, so every note-on finds a zone without samples and starts
// no voice.
TEST(MidiRing, AfterUnloadAProgramChangeAndNoteStartNothing) {
    auto e = MakeEngine();
    LoadRandomBank(*e, 13);
    e->Unload();  // bankMode stays set, the zones' data are gone
    e->ready = 1;
    Send(*e, 0xC0, 0, 0);
    for (int k = 1; k < 128; ++k) Send(*e, 0x90, UInt8(k), 64);
    Render(*e);
    EXPECT_EQ(ActiveVoices(*e), 0);
    EXPECT_EQ(e->Zone(0, 0).sample.data, nullptr);
    EXPECT_EQ(e->Zone(0, 0).sample.frames, 0u);
}
