// Loading instruments into the engine and playing them: samples of every kind
// made native, shared samples, stream mode, note maps, reloads without
// samples, envelopes, and the render gate around it all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "EngineTestSupport.h"
#include "ModelTestSupport.h"
#include "engine/CDRE.h"
#include "foundation/samplefiles/CWave.h"
#include "platform/powerplant/UDesktop.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "model/ResourceBytes.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/Resources.h"

using namespace modeltest;

namespace {

// The engine's rate and the rate of every sample written here; with the default 441 Hz sine it
// gives a period of 44100 / 441 = 100 frames.
constexpr int kRate = 44100;

class LoadTest : public ::testing::Test {
protected:
    // DRDoc::fLastFile is static and names the folder of the last successful file search, so it is
    // cleared before each test makes its own engine at kRate.
    void SetUp() override {
        DRDoc::fLastFile = FSSpec{};
        engine = NewMeasuringEngine(kRate);
    }

    // Streams are waited for between blocks, so that none runs dry because
    // the test renders faster than real time.
    Rendered Render(int frames, bool serveStreams = false) {
        // RenderFrames runs the callback between blocks; an ASSERT inside the lambda returns only
        // from the lambda, so a stream that does not catch up within ten seconds fails the test
        // while rendering goes on.
        if (!serveStreams) return RenderFrames(*engine, frames);
        return RenderFrames(*engine, frames,
                            [this] { ASSERT_TRUE(engine->WaitForStreams(std::chrono::seconds(10))); });
    }

    TempFolder folder;
    PP::HeadlessHost host;
    std::unique_ptr<CDRE> engine;
};

// A file whose resource fork holds one format 1 'snd ' resource: a buffer
// command pointing at the sound header that follows (rate 44100 Hz).
void WriteSoundResource(const std::string& path, ResID id, std::vector<UInt8> header) {
    std::vector<UInt8> snd = {0, 1, 0, 1, 0, 5, 0, 0, 0, 0, 0, 1, 0x80, 0x51, 0, 0, 0, 0, 0, 20};
    // The header's rate field at offset 8 is always overwritten here, so callers leave it zero and
    // every header passed in must hold at least twelve bytes.
    endian::StoreBE32(&header[8], 0xAC440000);
    snd.insert(snd.end(), header.begin(), header.end());
    // One byte makes the file exist before FSpCreateResFile adds its resource fork.
    std::ofstream(path).put('x');
    const FSSpec spec = SpecFor(path);
    FSpCreateResFile(&spec, FourCC("Drvu"), FourCC("sfil"), 0);
    const SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    // The id is what a row names as its sample kind through SetResNum, as the tests below do with
    // 9000, 9001 and 128.
    ASSERT_EQ(PutResourceBytes(ref, FourCC("snd "), id, "tone"_p, snd.data(), snd.size()), 0);
    CloseResFile(ref);
}

TEST_F(LoadTest, SavedInstrumentPlaysWithItsRowsPitchLevelPanAndPair) {
    SampleSpec aiff;
    aiff.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    aiff.frames = kRate;
    aiff.rootKey = 60;
    ASSERT_TRUE(WriteSample(folder / "a.aif", aiff));
    SampleSpec wave;
    wave.frames = kRate;
    ASSERT_TRUE(WriteSample(folder / "w.wav", wave));

    ASSERT_TRUE(SaveInstrumentFile(folder / "i.drin", 2, [&](DRInst& saved) {
        // Row 0 at its own root, hard left; row 1 at root 60, hard right, softer.
        SetPlayableRow(saved, 0, folder / "a.aif", kResNumAIFF, 1, 64, 0, 0, 127);
        SetPlayableRow(saved, 1, folder / "w.wav", kResNumWAVE, 65, 127, 60, 127, 64);
    }));
    // Opened from the saved file, so the rows come from disk rather than from the setters.
    DRInst inst(SpecFor(folder / "i.drin"), engine.get());
    // As in the other tests: channel 1, samples read, no transposition, no progress window,
    // resident mode.
    ASSERT_TRUE(inst.LoadInst(0, 1, true, 0, false, false));
    engine->ready = 1;

    SendMidi(*engine, 0x90, 60, 127);  // row 0 at its root: 441 Hz, a period of 100 frames
    const Rendered low = Render(8192);
    // Measured from frame 2048 on, past the note's start, to within half a frame of 100.
    EXPECT_NEAR(Period(low.left[0], 2048, 8192), 100.0, 0.5);
    // Hard left: the right channel must stay under 1% of the left.
    EXPECT_LT(Rms(low.right[0], 2048, 8192), Rms(low.left[0], 2048, 8192) * 0.01);
    // Kept to show that row 1, at level 64, plays more softly than row 0 at 127.
    const double loudLevel = Rms(low.left[0], 2048, 8192);
    SendMidi(*engine, 0x80, 60, 0);
    // A block after the note-off lets row 0's note end before row 1 is measured.
    Render(8192);

    SendMidi(*engine, 0x90, 72, 127);  // row 1 an octave above its root: a period of 50 frames
    const Rendered high = Render(8192);
    EXPECT_NEAR(Period(high.right[0], 2048, 8192), 50.0, 0.5);
    EXPECT_LT(Rms(high.left[0], 2048, 8192), Rms(high.right[0], 2048, 8192) * 0.01);
    EXPECT_LT(Rms(high.right[0], 2048, 8192), loudLevel);
    // Only the first output pair carries either row; every other pair must be exactly silent.
    for (int p = 1; p < kOutputPairs; ++p) {
        EXPECT_EQ(Rms(high.left[p], 0, 8192) + Rms(high.right[p], 0, 8192), 0.0) << p;
    }
}

TEST_F(LoadTest, StreamModeRendersLikeResidentMode) {
    SampleSpec s;
    // 200000 frames of a 220.5 Hz sine, a period of 200 frames; the same row is loaded and played
    // once resident and once streamed.
    s.frames = 200000;
    s.hertz = 220.5;
    ASSERT_TRUE(WriteSample(folder / "long.wav", s));
    Rendered results[2];
    for (int stream = 0; stream < 2; ++stream) {
        // Each pass starts from an empty engine, so the second load cannot find the first one's
        // sample still held.
        engine->Unload();
        DRInst inst(engine.get());
        inst.SetNumRows(1);
        SetPlayableRow(inst, 0, folder / "long.wav", kResNumWAVE, 1, 127, 60);
        ASSERT_TRUE(inst.LoadInst(0, 1, true, 0, false, stream == 1));
        if (stream) {
            // Only kResidentStreamFrames are held, while totalFrames keeps the file's length and
            // dataOffset the position of the WAV data that CWave reports.
            EXPECT_EQ(engine->Zone(0, 0).sample.frames, kResidentStreamFrames);
            EXPECT_EQ(engine->Zone(0, 0).totalFrames, 200000u);
            CWave wave(SpecFor(folder / "long.wav"));
            UInt64 offset = 0;
            ASSERT_EQ(wave.GetDataOffset(&offset), noErr);
            EXPECT_EQ(engine->Zone(0, 0).dataOffset, offset);
        }
        engine->ready = 1;
        // Key 67 against root 60 reads the sample about 2^(7/12) ≈ 1.5 times as fast, so output
        // frame 130000 lies near source frame 195000, still inside the 200000-frame file.
        SendMidi(*engine, 0x90, 67, 100);
        results[stream] = Render(140000, stream == 1);
    }
    EXPECT_GT(Rms(results[0].left[0], 120000, 130000), 0.0);  // still sounding past the resident part
    // Vector equality: the streamed pass must match the resident one sample for sample, on both
    // channels.
    EXPECT_EQ(results[0].left[0], results[1].left[0]);
    EXPECT_EQ(results[0].right[0], results[1].right[0]);
}

TEST_F(LoadTest, RowsNamingOneFileShareOneSample) {
    ASSERT_TRUE(WriteSample(folder / "s.wav", SampleSpec{}));
    SampleSpec aiff;
    aiff.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    ASSERT_TRUE(WriteSample(folder / "s.aif", aiff));
    DRInst inst(engine.get());
    inst.SetNumRows(3);
    SetPlayableRow(inst, 0, folder / "s.wav", kResNumWAVE, 1, 40, 60);
    SetPlayableRow(inst, 1, folder / "s.wav", kResNumWAVE, 41, 80, 60);
    SetPlayableRow(inst, 2, folder / "s.aif", kResNumAIFF, 81, 127, 60);
    ASSERT_TRUE(inst.LoadInst(0, 1, true, 0, false, false));
    EXPECT_NE(engine->Zone(0, 0).sample.data, nullptr);
    // Rows 0 and 1 name the same file and get the same data pointer; the AIFF of row 2 gets its
    // own.
    EXPECT_EQ(engine->Zone(0, 1).sample.data, engine->Zone(0, 0).sample.data);
    EXPECT_NE(engine->Zone(0, 2).sample.data, nullptr);
    EXPECT_NE(engine->Zone(0, 2).sample.data, engine->Zone(0, 0).sample.data);
}

TEST_F(LoadTest, NoteMapHonoursTransposeChannelAndFourLayers) {
    ASSERT_TRUE(WriteSample(folder / "s.wav", SampleSpec{}));
    DRInst inst(engine.get());
    inst.SetNumRows(6);
    // Row 0 covers keys 60 to 72 at root 64; rows 1 to 5 cover every key, six rows for at most
    // four layers.
    SetPlayableRow(inst, 0, folder / "s.wav", kResNumWAVE, 60, 72, 64);
    for (int r = 1; r < 6; ++r) SetPlayableRow(inst, r, folder / "s.wav", kResNumWAVE, 1, 127, 60);
    // Channel 3 with transposition 12: zones move down by 12, so row 0 becomes keys 48 to 60 with
    // root 52; the note map counts channels from 0, so channel 3 is at [2].
    ASSERT_TRUE(inst.LoadInst(0, 3, true, 12, false, false));
    EXPECT_EQ(engine->Zone(0, 0).loKey, 48);
    EXPECT_EQ(engine->Zone(0, 0).hiKey, 60);
    EXPECT_EQ(engine->Zone(0, 0).sample.rootKey, 52);
    EXPECT_EQ(engine->noteLayers[2][50][100], 4);          // a fifth layer is dropped
    EXPECT_EQ(engine->noteZone[2][50][100][0], 0);         // lower rows first
    EXPECT_EQ(engine->noteLayers[2][127][100], 0);         // 127 + 12 is beyond the keys
    EXPECT_EQ(engine->noteLayers[2][115][100], 4);
    EXPECT_EQ(engine->noteLayers[0][50][100], 0);          // other channels have nothing

    // A cleared map, then a reload on channel 0: with the samples still held, nothing lands in the
    // slot channel 1 would use.
    engine->InitNoteMap();
    ASSERT_TRUE(inst.LoadInst(0, 0, false, 0, false, false));
    for (int k = 0; k < 128; ++k) EXPECT_EQ(engine->noteLayers[0][k][64], 0);
}

// A reload without samples gives the zones of a full load, and never enters
// a row whose sample the engine does not hold.
TEST_F(LoadTest, ReloadWithoutSamplesEntersOnlyLoadedZones) {
    SampleSpec s;
    s.loopStart = 1000;
    s.loopEnd = 3000;
    s.rootKey = 62;
    ASSERT_TRUE(WriteSample(folder / "s.wav", s));
    DRInst inst(engine.get());
    inst.SetNumRows(2);
    // Pitch 0 takes the root from the file, which the transposition of 2 then lowers.
    SetPlayableRow(inst, 0, folder / "s.wav", kResNumWAVE, 1, 60, 0);
    inst.SetLoopStartOffset(0, 10);
    inst.SetLoopEndOffset(0, -20);
    ASSERT_TRUE(inst.LoadInst(0, 1, true, 2, false, false));
    const ZoneSampleInfo first = engine->Zone(0, 0).sample;
    CWave wave(SpecFor(folder / "s.wav"));
    UInt32 loopStart = 0, loopEnd = 0;
    ASSERT_EQ(wave.GetLoop(&loopStart, &loopEnd), noErr);
    ASSERT_GT(loopEnd, loopStart);
    EXPECT_EQ(first.rootKey, 60);  // the file's 62, transposed by 2
    EXPECT_EQ(first.loopStart, loopStart + 10);
    EXPECT_EQ(first.loopEnd, loopEnd - 20);

    // The user completes row 1 while the instrument plays: no sample was read for it.
    SetPlayableRow(inst, 1, folder / "s.wav", kResNumWAVE, 61, 127, 60);
    // Two reloads in a row must leave row 0 as the full load did, so neither the transposition nor
    // the loop offsets build up from one reload to the next.
    for (int i = 0; i < 2; ++i) {
        engine->InitNoteMap();
        ASSERT_TRUE(inst.LoadInst(0, 1, false, 2, false, false));
    }
    EXPECT_EQ(engine->Zone(0, 0).sample.rootKey, first.rootKey);
    EXPECT_EQ(engine->Zone(0, 0).sample.loopStart, first.loopStart);
    EXPECT_EQ(engine->Zone(0, 0).sample.loopEnd, first.loopEnd);
    // Row 1 got no zone: its hiKey stays 0 and key 100, inside its range, has no layer.
    EXPECT_EQ(engine->Zone(0, 1).hiKey, 0);
    EXPECT_EQ(engine->noteLayers[0][100][100], 0);
    engine->ready = 1;
    SendMidi(*engine, 0x90, 100, 100);
    const Rendered r = Render(256);
    EXPECT_EQ(Rms(r.left[0], 0, 256), 0.0);

    // Once the engine has let the samples go, no zone is entered at all.
    engine->Unload();
    engine->InitNoteMap();
    // Key 30 lies in row 0's range, yet with the samples released it gets no layer either.
    ASSERT_TRUE(inst.LoadInst(0, 1, false, 2, false, false));
    EXPECT_EQ(engine->noteLayers[0][30][100], 0);
    EXPECT_EQ(engine->Zone(0, 0).hiKey, 0);
}

// What the engine holds for one row's sample, without its four lead bytes.
std::vector<UInt8> ZoneBytes(CDRE& engine, int row) {
    // The sample data begins four bytes after z.data; its length is frames × channels × bytes per
    // sample, so 500 mono 16-bit frames give 1000 bytes.
    const ZoneSampleInfo& z = engine.Zone(0, row).sample;
    const UInt8* data = reinterpret_cast<const UInt8*>(z.data) + 4;
    return {data, data + z.frames * static_cast<UInt32>(z.channels) * z.bytesPerSample};
}

TEST_F(LoadTest, UnsignedAndBigEndianSamplesAreMadeNativeAndSigned) {
    SampleSpec s;
    s.frames = 500;
    s.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_S8;
    ASSERT_TRUE(WriteSample(folder / "signed.aif", s));
    s.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_U8;  // AIFC 'raw ': offset binary
    ASSERT_TRUE(WriteSample(folder / "raw.aif", s));
    s.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    ASSERT_TRUE(WriteSample(folder / "u8.wav", s));
    s.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    ASSERT_TRUE(WriteSample(folder / "s16.wav", s));
    s.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    ASSERT_TRUE(WriteSample(folder / "s16.aif", s));
    s.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_16;  // the extensible format, PCM sub-format
    ASSERT_TRUE(WriteSample(folder / "s16x.wav", s));
    s.format = SF_FORMAT_SD2 | SF_FORMAT_PCM_16;  // Sound Designer II: big-endian data
    ASSERT_TRUE(WriteSample(folder / "s16.sd2", s));

    // A 'snd ' resource with an extended header of 16-bit big-endian samples.
    const std::vector<SInt16> values = {0, 1000, -1000, 32767, -32768, 258};
    std::vector<UInt8> header(64, 0);
    endian::StoreBE32(&header[4], 1);  // channels
    header[20] = 0xFF;
    header[21] = 64;
    endian::StoreBE32(&header[22], static_cast<UInt32>(values.size()));
    // Bits per sample; the 24-bit copy below changes only this field and the data that follows.
    endian::StoreBE16(&header[48], 16);
    for (SInt16 v : values) {
        // High byte first: the data is big-endian.
        header.push_back(static_cast<UInt8>(static_cast<UInt16>(v) >> 8));
        header.push_back(static_cast<UInt8>(v));
    }
    WriteSoundResource(folder / "snd.rsrc", 9000, header);
    // The same values as 24-bit big-endian samples.
    header.resize(64);
    endian::StoreBE16(&header[48], 24);
    for (SInt16 v : values) {
        // The low byte 0x12 shows that all three bytes survive: 1000 becomes 256018, stored as 03
        // E8 12, and -1000 becomes -255982, stored as FC 18 12.
        const UInt32 wide = static_cast<UInt32>(static_cast<SInt32>(v) * 256 + 0x12);
        header.push_back(static_cast<UInt8>(wide >> 16));
        header.push_back(static_cast<UInt8>(wide >> 8));
        header.push_back(static_cast<UInt8>(wide));
    }
    WriteSoundResource(folder / "snd24.rsrc", 9001, header);

    DRInst inst(engine.get());
    inst.SetNumRows(9);
    SetPlayableRow(inst, 0, folder / "signed.aif", kResNumAIFF, 1, 1, 60);
    SetPlayableRow(inst, 1, folder / "raw.aif", kResNumAIFF, 2, 2, 60);
    SetPlayableRow(inst, 2, folder / "u8.wav", kResNumWAVE, 3, 3, 60);
    SetPlayableRow(inst, 3, folder / "s16.wav", kResNumWAVE, 4, 4, 60);
    SetPlayableRow(inst, 4, folder / "s16.aif", kResNumAIFF, 5, 5, 60);
    // Pitch 0 on both resource rows, so the root key comes from the resource.
    SetPlayableRow(inst, 5, folder / "snd.rsrc", 9000, 6, 6, 0);
    SetPlayableRow(inst, 6, folder / "snd24.rsrc", 9001, 7, 7, 0);
    SetPlayableRow(inst, 7, folder / "s16.sd2", kResNumSDII, 8, 8, 60);
    SetPlayableRow(inst, 8, folder / "s16x.wav", kResNumWAVE, 9, 9, 60);
    ASSERT_TRUE(inst.LoadInst(0, 1, true, 0, false, false)) << (host.Alerts().empty() ? "" : host.Alerts().back().message);

    // The offset-binary 8-bit files, AIFC raw and WAV, must match the signed AIFF byte for byte.
    EXPECT_EQ(ZoneBytes(*engine, 1), ZoneBytes(*engine, 0));
    EXPECT_EQ(ZoneBytes(*engine, 2), ZoneBytes(*engine, 0));
    // The big-endian AIFF and Sound Designer II files and the extensible WAV must match the plain
    // WAV's 16-bit bytes.
    EXPECT_EQ(ZoneBytes(*engine, 4), ZoneBytes(*engine, 3));
    EXPECT_EQ(ZoneBytes(*engine, 7), ZoneBytes(*engine, 3));
    EXPECT_EQ(ZoneBytes(*engine, 8), ZoneBytes(*engine, 3));
    const std::vector<UInt8> sndBytes = ZoneBytes(*engine, 5);
    ASSERT_EQ(sndBytes.size(), values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(static_cast<SInt16>(endian::LoadLE16(&sndBytes[2 * i])), values[i]) << i;
    }
    const std::vector<UInt8> snd24Bytes = ZoneBytes(*engine, 6);
    ASSERT_EQ(snd24Bytes.size(), values.size() * 3);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const UInt8* b = &snd24Bytes[3 * i];
        // The three little-endian bytes go to the top of a 32-bit word and a shift right by 8
        // sign-extends them: 12 18 FC becomes 0xFC181200, then 0xFFFC1812, which is -255982.
        const SInt32 wide = static_cast<SInt32>(static_cast<UInt32>(b[0]) << 8 | static_cast<UInt32>(b[1]) << 16 |
                                                static_cast<UInt32>(b[2]) << 24) >> 8;
        EXPECT_EQ(wide, values[i] * 256 + 0x12) << i;
    }
    EXPECT_EQ(engine->Zone(0, 5).sample.rootKey, 64);
    EXPECT_FLOAT_EQ(engine->Zone(0, 5).sample.sampleRate, 44100.0f);
    // The lead is a copy of the first four data bytes.
    EXPECT_EQ(0, std::memcmp(engine->Zone(0, 3).sample.data, engine->Zone(0, 3).sample.data + 4, 4));
}

TEST_F(LoadTest, SoundResourceLongerThanItsResourceIsRefused) {
    std::vector<UInt8> header(22, 0);
    endian::StoreBE32(&header[4], 100000);  // frames the resource does not hold
    header.resize(header.size() + 100, 0x80);
    WriteSoundResource(folder / "short.rsrc", 128, header);

    DRInst inst(engine.get());
    inst.SetNumRows(1);
    SetPlayableRow(inst, 0, folder / "short.rsrc", 128, 1, 127, 60);
    EXPECT_FALSE(inst.LoadInst(0, 1, true, 0, false, false));
    EXPECT_TRUE(SawAlert(host, "Error finding header in sound resource in file"));
    EXPECT_TRUE(SawAlert(host, "Error loading sample"));
}

TEST_F(LoadTest, StreamingRefusesWhatCannotBeStreamed) {
    SampleSpec s;
    s.frames = 70000;
    s.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_S8;
    ASSERT_TRUE(WriteSample(folder / "long8.aif", s));
    DRInst inst(engine.get());
    inst.SetNumRows(1);
    SetPlayableRow(inst, 0, folder / "long8.aif", kResNumAIFF, 1, 127, 60);
    // Stream mode with an 8-bit sample: the load is refused with an alert naming the sample sizes
    // that can stream.
    EXPECT_FALSE(inst.LoadInst(0, 1, true, 0, false, true));
    EXPECT_TRUE(SawAlert(host, "Stream from disk function can only be used with 16, 24 or 32-bit samples"));
}

TEST_F(LoadTest, ProgressWindowShowsWhileLoadingAndGoesAfter) {
    ASSERT_TRUE(WriteSample(folder / "s.wav", SampleSpec{}));
    DRInst inst(engine.get());
    inst.SetNumRows(1);
    SetPlayableRow(inst, 0, folder / "s.wav", kResNumWAVE, 1, 127, 60);
    RegisterProgressWindow();
    // The fifth argument asks for the progress window; afterwards its text must have been drawn
    // and no window may remain.
    ASSERT_TRUE(inst.LoadInst(0, 1, true, 0, true, false));
    EXPECT_TRUE(host.TextWasDrawn("Loading Dorvu Instrument..."));
    EXPECT_TRUE(UDesktop::Windows().empty());
}

// A failing query throws; the progress window and the render gate are
// cleaned up on the way out.
TEST_F(LoadTest, ExceptionFromASampleQueryLeavesNothingBehind) {
    std::ofstream(folder / "broken.aif") << "FORM";
    DRInst inst(engine.get());
    inst.SetNumRows(1);
    SetPlayableRow(inst, 0, folder / "broken.aif", kResNumAIFF, 1, 127, 60);
    RegisterProgressWindow();
    EXPECT_THROW(inst.LoadInst(0, 1, true, 0, true, false), LException);
    EXPECT_TRUE(host.TextWasDrawn("Loading Dorvu Instrument..."));
    EXPECT_TRUE(UDesktop::Windows().empty());
    EXPECT_FALSE(engine->renderGate.IsClosed());
}

// The buffer values expected for each time envelope: out.length[0], out.increment[0], out.level[3]
// and out.length[4].
struct EnvelopeCase {
    TimeEnvelope env;
    SInt32 length0, increment0, level3, length4;
};

TEST_F(LoadTest, TimeToBufferConvertsAtTheEngineRateWithoutOverflow) {
    DRInst inst(engine.get());
    // In the first case lengths scale with the time, 100 giving 1378 and 20 giving 275 (275.6
    // truncated), the increment is 4096 × 65536 / 1378, and a level of 50 gives 2048 of a full
    // 4096; zero and negative times give 0, 2000000000 is held at 2147483647, and 250 is held at
    // 4096.
    const EnvelopeCase cases[] = {
        {{1, {}, 100, 0, 0, 0, 20, 50}, 1378, 4096 * 65536 / 1378, 2048, 275},
        {{1, {}, 0, 0, 0, 0, 0, 100}, 0, 0, 4096, 0},
        {{1, {}, 2000000000, 0, 0, -5, 0, 100}, 2147483647, 0, 4096, 0},
        {{1, {}, -50, 0, 0, 0, 0, 250}, 0, 0, 4096, 0},
    };
    for (const auto& c : cases) {
        BufferEnvelope out;
        inst.TimeToBuffer(c.env, &out);
        EXPECT_EQ(out.length[0], c.length0);
        EXPECT_EQ(out.increment[0], c.increment0);
        EXPECT_EQ(out.level[3], c.level3);
        EXPECT_EQ(out.length[4], c.length4);
    }
    BufferEnvelope off;
    // A first field of 0 leaves all six levels at the full 4096, whatever the times and levels.
    inst.TimeToBuffer(TimeEnvelope{0, {}, 100, 0, 0, 0, 20, 50}, &off);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(off.level[i], 4096);
}

}  // namespace
