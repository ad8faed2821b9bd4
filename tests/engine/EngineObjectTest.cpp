// The engine object: construction, resets, unload, the render gate's silence.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/StreamService.h"
#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

// A freshly built engine is not ready, has no sounding voice, has its ring write index at -1 and a
// 64-voice limit, and its slot and channel tables hold their defaults: level 127, centre pan 64,
// centre bend 8192.
TEST(EngineObject, StartsUnloadedWithItsDefaults) {
    auto e = MakeEngine();
    EXPECT_EQ(e->ready, 0);
    EXPECT_EQ(e->noteMemory, 1);
    EXPECT_EQ(e->blockCounter, 1u);
    EXPECT_EQ(ActiveVoices(*e), 0);
    EXPECT_EQ(e->ringWrite, -1);
    // Set before Unload hands the rate to the filters.
    EXPECT_EQ(e->outputRate, 44100.0f);
    EXPECT_EQ(e->voiceFilter[5][1]->sampleRate, 44100.0f);
    EXPECT_EQ(e->voiceLimit, 64u);
    EXPECT_EQ(e->headroom, 0);
    // Every seventh key and fifth velocity is sampled on all channels, and ASSERT_EQ stops at the
    // first non-zero entry rather than reporting thousands.
    for (int c = 0; c < kMidiChannels; ++c)
        for (int k = 0; k < kKeys; k += 7)
            for (int v = 0; v < kVelocities; v += 5) ASSERT_EQ(e->noteLayers[c][k][v], 0);
    EXPECT_EQ(e->slotLevel[200], 127);
    EXPECT_EQ(e->slotPan[200], 64);
    EXPECT_EQ(e->channelBend[3], 8192);
}

// Unload clears the three error flags, the voices, the note map and the zone's sample data, but
// leaves the record flags, slotCount and zoneCount as they were.
TEST(EngineObject, UnloadClearsErrorsButKeepsRecordingFlagsAndSlotTables) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 1000, 0.5));
    e->midiOverflowError = 1;
    e->streamBufferError = 1;
    e->recordWriteError = 1;
    e->recordArmed = 1;
    e->recordWaitForStart = 1;
    Send(*e, 0x90, 60, 100);
    // One 32-frame block is rendered so that the note is sounding when Unload runs.
    Render(*e);
    ASSERT_EQ(ActiveVoices(*e), 1);
    e->Unload();
    EXPECT_EQ(e->ready, 0);
    EXPECT_EQ(e->midiOverflowError, 0);
    EXPECT_EQ(e->streamBufferError, 0);
    EXPECT_EQ(e->recordWriteError, 0);
    EXPECT_EQ(e->recordArmed, 1);
    EXPECT_EQ(e->recordWaitForStart, 1);
    EXPECT_EQ(ActiveVoices(*e), 0);
    EXPECT_EQ(e->noteLayers[0][60][100], 0);
    // The zone record is still there (zoneCount stays 1); only the sample data it points to is
    // gone.
    EXPECT_EQ(e->Zone(0, 0).sample.data, nullptr);
    EXPECT_EQ(e->slotCount, 1);
    EXPECT_EQ(e->zoneCount[0], 1);
}

// InitNoteMap empties the note map, so key 62 finds no zone, while the voice already on key 60
// keeps sounding; the 100000-frame sample cannot end within these blocks.
TEST(EngineObject, InitNoteMapSilencesNewNotesButVoicesGoOn) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.5));
    Send(*e, 0x90, 60, 100);
    Render(*e);
    e->InitNoteMap();
    Send(*e, 0x90, 62, 100);
    Render(*e);
    EXPECT_EQ(ActiveVoices(*e), 1);
    EXPECT_EQ(e->voiceKey[0], 60);
}

TEST(EngineObject, SetSampleRateChangesFiltersAtOnceButNotPitch) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.5));
    Send(*e, 0x90, 72, 100);
    Render(*e);
    const UInt32 step = e->voiceStep[0];
    e->SetSampleRate(48000.0f);
    EXPECT_EQ(e->voiceFilter[0][0]->sampleRate, 48000.0f);
    EXPECT_EQ(e->voiceStep[0], step);
    // The data bytes 0 and 64 make 64 << 7 = 8192, the bend the channel already had, so the new
    // step differs only through the new rate.
    Send(*e, 0xE0, 0, 64);  // centre bend: the step is computed again
    Render(*e);
    EXPECT_NE(e->voiceStep[0], step);
}

TEST(EngineObject, RendersSilenceWhileTheGateIsClosed) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 100000, 0.9));
    Send(*e, 0x90, 60, 127);
    Block b = Render(*e);
    // The second block is the one checked, so the voice has been sounding for a full block before
    // its last frame is tested.
    b = Render(*e);
    ASSERT_NE(b.out[0][0][31], 0);
    {
        // While the gate lives, CalcAudioBuffer writes silence into all 32 frames; once it goes
        // out of scope the same voice is heard again.
        StRenderGate gate(e.get());
        b = Render(*e);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(b.out[0][0][i], 0);
    }
    b = Render(*e);
    EXPECT_NE(b.out[0][0][31], 0);
}

// A streamed zone's file closed behind the engine's back: the unload's close
// of it fails, and neither the unload nor the destructor throws.
TEST(EngineObject, UnloadAndDestructorSurviveAStreamFileClosedBehindThem) {
    char dir[] = "/tmp/engine-object-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place and returns null on failure.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/long.raw";
    SampleSpec spec = Sine(0.002, 90000, 0.5);
    const FSSpec file = WriteSampleFile(path, spec);
    auto e = MakeEngine();
    LoadStreamedSingle(*e, spec, file);
    Send(*e, 0x90, 60, 127);
    // The worker opens the file in the background, so each pass renders a block and waits for the
    // stream jobs, for at most 1000 blocks.
    for (int b = 0; b < 1000 && e->streams->OpenRefNumOf(file) == 0; ++b) {  // until the worker opens it
        Render(*e);
        ASSERT_TRUE(e->WaitForStreams(std::chrono::seconds(20)));
    }
    const SInt16 refNum = e->streams->OpenRefNumOf(file);
    ASSERT_NE(refNum, 0);
    // Closing the reference number directly makes the engine's own close of it fail during Unload.
    ASSERT_EQ(FSClose(refNum), noErr);
    EXPECT_NO_THROW(e->Unload());
    // Even though its close failed, the stream service no longer reports the file as open once
    // Unload returns.
    EXPECT_EQ(e->streams->OpenRefNumOf(file), 0);
    EXPECT_NO_THROW(e.reset());
    std::filesystem::remove_all(dir);
}
