/*
 * Tests CWave on WAVE files: files made by libsndfile and sox are compared sample for sample with
 * libsndfile's decode, and hand-made RIFF and RIFX files come from MakeWave, whose WaveRecipe can
 * give odd chunk sizes, cut chunks, sampler loops and the extensible format. WaveFile writes the
 * bytes into its own TempFolder and keeps one CWave on them for a case. Most checks read without
 * CheckFile or after it; the last tests cover how CheckFile sets the byte-order flags and how
 * SetPitch writes the unity note in the file's own order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "SampleFileSupport.h"
#include "foundation/samplefiles/CWave.h"
#include "platform/carbon/MacMemory.h"

using namespace sftest;

namespace {

// Writes little- or big-endian fields as the file's byte order asks.
struct OrderedWriter {
    // Chooses the byte order per field, so one recipe makes both a RIFF and a RIFX file.
    bool bigEndian;
    ByteWriter w;
    OrderedWriter& U16(UInt16 v) {
        bigEndian ? w.BE16(v) : w.LE16(v);
        return *this;
    }
    OrderedWriter& U32(UInt32 v) {
        bigEndian ? w.BE32(v) : w.LE32(v);
        return *this;
    }
};

struct SampleLoop {
    UInt32 type, start, end;
};

// The defaults are 16-bit PCM stereo at 32000 Hz in a 16-byte 'fmt '; the eight sample bytes are
// two frames.
struct WaveRecipe {
    bool bigEndian = false;
    UInt16 formatTag = 1;
    UInt16 channels = 2;
    UInt16 bits = 16;
    UInt32 rate = 32000;
    UInt32 fmtBytes = 16;
    Bytes samples = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::optional<UInt32> dataSizeField;  // stored 'data' size, when it differs
    std::optional<UInt32> unityNote;      // makes a 'smpl' chunk
    std::vector<SampleLoop> loops;
    std::optional<UInt32> loopCountField;
    std::optional<UInt32> samplerBytes;  // cut the 'smpl' chunk to this many bytes
    // An extensible 'fmt ' (formatTag 0xFFFE): its extension size and sub-format GUID
    std::optional<UInt16> extensionBytes;
    Bytes subFormat;
};

// Sub-format GUIDs as they lie in a little-endian file: the plain tag in the
// first two bytes, then the standard tail.
const Bytes kPcmGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const Bytes kFloatGuid = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// ...and in a big-endian (RIFX) file, whose first three GUID fields are reversed.
const Bytes kPcmGuidBigEndian = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// A vendor's own sub-format.
const Bytes kOtherGuid = {0x01, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78};

Bytes MakeWave(const WaveRecipe& r) {
    OrderedWriter fmt{r.bigEndian, {}};
    // Byte rate and block align follow the recipe: 32000 × 2 × 2 = 128000 and 4 for the defaults.
    fmt.U16(r.formatTag).U16(r.channels).U32(r.rate).U32(r.rate * r.channels * (r.bits / 8));
    fmt.U16(UInt16(r.channels * (r.bits / 8))).U16(r.bits);
    if (r.extensionBytes) {
        // Extension size, valid bits and a channel mask of zero, then the 16-byte sub-format: 16 +
        // 2 + 2 + 2 + 4 + 16 = 40 bytes in all.
        fmt.U16(*r.extensionBytes).U16(r.bits).U32(0);
        fmt.w.Raw(r.subFormat);
    }
    // Cuts or zero-pads the chunk to fmtBytes: 18 adds an extension size of zero, 14 cuts off the
    // bit width, 39 loses the last sub-format byte.
    fmt.w.bytes.resize(r.fmtBytes);
    std::vector<Bytes> chunks = {Chunk("fmt ", fmt.w.bytes, r.bigEndian)};
    if (r.unityNote) {
        OrderedWriter smpl{r.bigEndian, {}};
        // Nine fields of 36 bytes in all: the unity note at byte 12 and the loop count at byte 28,
        // then 24 bytes a loop with its type, start and end at bytes 4, 8 and 12.
        smpl.U32(0).U32(0).U32(31250).U32(*r.unityNote).U32(0).U32(0).U32(0);
        // loopCountField lets the count disagree with the loops really written.
        smpl.U32(r.loopCountField.value_or(UInt32(r.loops.size()))).U32(0);
        for (const SampleLoop& l : r.loops) smpl.U32(0).U32(l.type).U32(l.start).U32(l.end).U32(0).U32(0);
        if (r.samplerBytes) smpl.w.bytes.resize(*r.samplerBytes);
        chunks.push_back(Chunk("smpl", smpl.w.bytes, r.bigEndian));
    }
    if (r.dataSizeField)
        chunks.push_back(ChunkWithSize("data", *r.dataSizeField, r.samples, r.bigEndian));
    else
        chunks.push_back(Chunk("data", r.samples, r.bigEndian));
    return RiffFile("WAVE", chunks, r.bigEndian);
}

WaveRecipe With(std::function<void(WaveRecipe&)> change) {
    WaveRecipe r;
    change(r);
    return r;
}

// The folder member comes before the reader, so the folder exists while the CWave is made and is
// destroyed after it.
class WaveFile {
public:
    explicit WaveFile(const Bytes& bytes) {
        WriteFileBytes(folder.Path("f.wav"), bytes);
        wave.emplace(folder.Spec("f.wav"));
    }
    // Lets a test call the reader's methods and read its fields directly.
    CWave* operator->() { return &*wave; }
    const std::string Path() const { return folder.Path("f.wav"); }
    FSSpec Spec() const { return folder.Spec("f.wav"); }

private:
    TempFolder folder;
    std::optional<CWave> wave;
};

}  // namespace

// --- Files made by libsndfile and sox, read sample for sample ---

struct ForeignWave {
    const char* name;
    const char* maker;  // "sndfile" or a sox command line writing %s
    int sndfileFormat;
    int channels;
    bool withInstrument;
    bool pcm;
    SampleCoding coding;
};

class ForeignWaveFiles : public testing::TestWithParam<ForeignWave> {};

TEST_P(ForeignWaveFiles, ReadSampleForSampleAsLibsndfileDecodes) {
    const ForeignWave& c = GetParam();
    TempFolder folder;
    const std::string path = folder.Path("in.wav");
    SndFileRecipe recipe;
    recipe.format = c.sndfileFormat;
    recipe.channels = c.channels;
    recipe.rate = 48000;
    recipe.frames = 901;
    recipe.withInstrument = c.withInstrument;
    recipe.baseNote = 67;
    recipe.loopStart = 100;
    recipe.loopEnd = 600;
    ASSERT_TRUE(MakeForeignFile(path, c.maker, recipe)) << c.maker;
    int channels = 0;
    const std::vector<int> decoded = DecodeWithSndfile(path, &channels);
    // Checked first so a maker that wrote another channel count fails here, not in the sample
    // comparison.
    ASSERT_EQ(channels, c.channels);

    CWave wave(folder.Spec("in.wav"));
    ASSERT_EQ(wave.CheckFile(), noErr);
    EXPECT_EQ(wave.IsPCM(), c.pcm);
    EXPECT_EQ(wave.GetChannels(), c.channels);
    // The sox command lines all ask for 44100 Hz, while the libsndfile recipe sets 48000.
    EXPECT_EQ(wave.GetSampleRate(), std::string(c.maker) == "sndfile" ? 48000u : 44100u);
    const UInt32 frames = wave.GetFrames();
    // The decode holds every channel interleaved, so its size is frames × channels.
    EXPECT_EQ(frames * UInt32(channels), decoded.size());
    HandleHolder data;
    ASSERT_EQ(wave.GetSampleData(&data.h, 1, c.channels, 1, frames), noErr);
    // The width CWave reports drives the alignment; 8-bit WAVE samples are unsigned, wider ones
    // signed in the file's byte order.
    EXPECT_EQ(LeftAligned(data.h, wave.GetSampleBits(), c.coding), decoded);

    UInt32 start = 9, end = 9;
    // A file with no loop must give 1 for GetLoop and -1 for the pitch.
    ASSERT_EQ(wave.GetLoop(&start, &end), c.withInstrument ? OSErr(noErr) : OSErr(1));
    EXPECT_EQ(wave.GetPitch(), c.withInstrument ? 67 : -1);
    // libsndfile's loop end is the frame after the loop; ours is its last frame.
    EXPECT_EQ(start, c.withInstrument ? 100u : 0u);
    EXPECT_EQ(end, c.withInstrument ? 599u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Makers, ForeignWaveFiles,
    testing::Values(
        ForeignWave{"sf8mono", "sndfile", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, false, true, SampleCoding::Unsigned8},
        ForeignWave{"sf16stereoLoop", "sndfile", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sf24monoLoop", "sndfile", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, true, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sf32stereo", "sndfile", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, false, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sfRifx16Loop", "sndfile", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 2, true, true, SampleCoding::SignedBigEndian},
        ForeignWave{"sfRifx24", "sndfile", SF_FORMAT_WAV | SF_FORMAT_PCM_24 | SF_ENDIAN_BIG, 1, false, true, SampleCoding::SignedBigEndian},
        ForeignWave{"sox16stereo", "sox -n -r 44100 -b 16 -c 2 -t wav %s synth 0.02 sine 440 sine 660", 0, 2, false, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sox8mono", "sox -n -r 44100 -b 8 -c 1 -t wav %s synth 0.02 sine 440", 0, 1, false, true, SampleCoding::Unsigned8},
        // sox writes the extensible format with the PCM sub-format for more than
        // 16 bits or more than two channels; libsndfile does so when asked
        ForeignWave{"sox24stereo", "sox -n -r 44100 -b 24 -c 2 -t wav %s synth 0.02 sine 440 sine 220", 0, 2, false, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sox24mono", "sox -n -r 44100 -b 24 -c 1 -t wav %s synth 0.02 sine 440", 0, 1, false, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sox32stereo", "sox -n -r 44100 -b 32 -e signed-integer -c 2 -t wav %s synth 0.02 sine 440 sine 220", 0, 2, false, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sox16fourChannels", "sox -n -r 44100 -b 16 -c 4 -t wav %s synth 0.02 sine 440 sine 220 sine 330 sine 550", 0, 4, false, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sfExtensible16Loop", "sndfile", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, true, true, SampleCoding::SignedLittleEndian},
        ForeignWave{"sfExtensible24", "sndfile", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 1, false, true, SampleCoding::SignedLittleEndian}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Hand-made files ---

struct WaveCase {
    const char* name;
    WaveRecipe recipe;
    // When false, the queries are the first calls on the reader.
    bool checkFirst;  // CheckFile before the queries
    UInt16 channels;
    UInt32 frames;
    SInt32 pitch;
    UInt32 loopStart, loopEnd;
    OSErr dataCode;  // GetSampleData(1, 1, 1, 100)
    Bytes data;
    const char* message;
};

class WaveCases : public testing::TestWithParam<WaveCase> {};

TEST_P(WaveCases, AnswerFromTheBytesThatExist) {
    const WaveCase& c = GetParam();
    WaveFile wave(MakeWave(c.recipe));
    ReportedFailures shown(wave->Failures());
    if (c.checkFirst) {
        ASSERT_EQ(wave->CheckFile(), noErr);
    }
    EXPECT_EQ(wave->GetChannels(), c.channels);
    EXPECT_EQ(wave->GetFrames(), c.frames);
    EXPECT_EQ(wave->GetPitch(), c.pitch);
    UInt32 start = 9, end = 9;
    // Only the loop values are checked; the result code is not.
    wave->GetLoop(&start, &end);
    EXPECT_EQ(start, c.loopStart);
    EXPECT_EQ(end, c.loopEnd);
    HandleHolder data;
    EXPECT_EQ(wave->GetSampleData(&data.h, 1, 1, 1, 100), c.dataCode);
    EXPECT_EQ(HandleBytes(data.h), c.data);
    shown.Expect(c.message);
}

namespace {
const Bytes kLeft = {0x11, 0x22, 0x55, 0x66};
}

// A hand-made loop's stored end comes back as it is, 20 giving 20. Of two loops the second, of
// type 0, is used; a loop count past the chunk or a loop record cut short gives 0 and 0 while the
// unity note still counts. A sampler chunk cut to 20 bytes gives no pitch, a 'fmt ' under 16 bytes
// is reported, and zero channels, zero bits or 12 bits give no data.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveCases,
    testing::Values(
        WaveCase{"plain", WaveRecipe{}, true, 2, 2, -1, 0, 0, noErr, kLeft, ""},
        // without CheckFile the file is read little-endian
        WaveCase{"withoutCheck", WaveRecipe{}, false, 2, 2, -1, 0, 0, noErr, kLeft, ""},
        WaveCase{"rifx", With([](WaveRecipe& r) { r.bigEndian = true; r.unityNote = 72; r.loops = {{0, 10, 20}}; }),
                 true, 2, 2, 72, 10, 20, noErr, kLeft, ""},
        WaveCase{"secondLoopForward", With([](WaveRecipe& r) { r.unityNote = 50; r.loops = {{1, 5, 6}, {0, 7, 8}}; }),
                 true, 2, 2, 50, 7, 8, noErr, kLeft, ""},
        WaveCase{"loopCountPastChunk", With([](WaveRecipe& r) { r.unityNote = 51; r.loops = {{1, 5, 6}}; r.loopCountField = 100000; }),
                 true, 2, 2, 51, 0, 0, noErr, kLeft, ""},
        WaveCase{"shortLoopRecord", With([](WaveRecipe& r) { r.unityNote = 52; r.loops = {{0, 5, 6}}; r.samplerBytes = 36 + 20; }),
                 true, 2, 2, 52, 0, 0, noErr, kLeft, ""},
        WaveCase{"shortSampler", With([](WaveRecipe& r) { r.unityNote = 53; r.samplerBytes = 20; }),
                 true, 2, 2, -1, 0, 0, noErr, kLeft, ""},
        WaveCase{"extendedFmt18", With([](WaveRecipe& r) { r.fmtBytes = 18; }), true, 2, 2, -1, 0, 0, noErr, kLeft, ""},
        WaveCase{"extendedFmt40", With([](WaveRecipe& r) { r.fmtBytes = 40; }), true, 2, 2, -1, 0, 0, noErr, kLeft, ""},
        WaveCase{"shortFmt", With([](WaveRecipe& r) { r.fmtBytes = 14; }), true, 0, 0, -1, 0, 0, 1, {},
                 "CWave::ReadFmt - fmt chunk size mismatch"},
        WaveCase{"noChannels", With([](WaveRecipe& r) { r.channels = 0; }), true, 0, 0, -1, 0, 0, 1, {}, ""},
        WaveCase{"noBits", With([](WaveRecipe& r) { r.bits = 0; }), true, 2, 0, -1, 0, 0, 1, {}, ""},
        WaveCase{"twelveBits", With([](WaveRecipe& r) { r.bits = 12; }), true, 2, 0, -1, 0, 0, 1, {}, ""},
        // a 'data' size past the end of file: only the frames that exist
        WaveCase{"dataPastEnd", With([](WaveRecipe& r) { r.dataSizeField = 0x7FFFFFF0; }), false, 2, 2, -1, 0, 0, noErr, kLeft, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The extensible format: its standard sub-format stands for the plain tag ---

struct ExtensibleCase {
    const char* name;
    WaveRecipe recipe;
    UInt16 formatTag;
    bool pcm;
};

// Only the format tag, chunk size, extension size and sub-format change; the rest is the default
// 16-bit stereo.
WaveRecipe Extensible(bool bigEndian, UInt32 fmtBytes, UInt16 extensionBytes, const Bytes& guid) {
    WaveRecipe r;
    r.bigEndian = bigEndian;
    r.formatTag = 0xFFFE;
    r.fmtBytes = fmtBytes;
    r.extensionBytes = extensionBytes;
    r.subFormat = guid;
    return r;
}

class ExtensibleFormat : public testing::TestWithParam<ExtensibleCase> {};

TEST_P(ExtensibleFormat, ReadsAsThePlainTag) {
    const ExtensibleCase& c = GetParam();
    WaveFile wave(MakeWave(c.recipe));
    ReportedFailures shown(wave->Failures());
    ASSERT_EQ(wave->CheckFile(), noErr);
    EXPECT_EQ(wave->IsPCM(), c.pcm);
    // The reader puts the standard sub-format's tag in place of 0xFFFE, 1 for PCM and 3 for float;
    // any other sub-format, or one it cannot fully read, leaves 0xFFFE.
    EXPECT_EQ(wave->formatTag, c.formatTag);
    EXPECT_EQ(wave->GetChannels(), 2);
    EXPECT_EQ(wave->GetSampleBits(), 16);
    EXPECT_EQ(wave->GetFrames(), 2u);
    shown.Expect("");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensibleFormat,
    testing::Values(
        ExtensibleCase{"pcm", Extensible(false, 40, 22, kPcmGuid), 1, true},
        ExtensibleCase{"pcmRifx", Extensible(true, 40, 22, kPcmGuidBigEndian), 1, true},
        ExtensibleCase{"float", Extensible(false, 40, 22, kFloatGuid), 3, false},
        ExtensibleCase{"otherSubFormat", Extensible(false, 40, 22, kOtherGuid), 0xFFFE, false},
        // an extension too short for a sub-format, or a chunk cut before it
        ExtensibleCase{"shortExtension", Extensible(false, 40, 0, kPcmGuid), 0xFFFE, false},
        ExtensibleCase{"cutChunk", Extensible(false, 39, 22, kPcmGuid), 0xFFFE, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wave, FramesOfSixteenBitStereo) {
    // 4000 bytes at four bytes a frame is 1000 frames.
    WaveFile wave(MakeWave(With([](WaveRecipe& r) { r.samples = Bytes(4000, 1); })));
    ASSERT_EQ(wave->CheckFile(), noErr);
    EXPECT_EQ(wave->GetFrames(), 1000u);
}

TEST(Wave, OtherFormTypesAreRefusedWithoutAMessage) {
    TempFolder folder;
    // A well-formed RIFF whose form type is not WAVE.
    WriteFileBytes(folder.Path("f"), RiffFile("sfbk", {Chunk("data", Bytes(4), false)}));
    CWave wave(folder.Spec("f"));
    ReportedFailures shown(wave.Failures());
    EXPECT_EQ(wave.CheckFile(), 1);
    EXPECT_EQ(shown.Text(), "");
}

TEST(Wave, SetPitchWritesTheUnityNoteInTheFilesOrder) {
    for (bool bigEndian : {false, true}) {
        WaveFile file(MakeWave(With([&](WaveRecipe& r) { r.bigEndian = bigEndian; r.unityNote = 60; r.loops = {{0, 1, 2}}; })));
        {
            CWave wave(file.Spec());
            // The file is opened for writing before CheckFile, which sets the byte order SetPitch
            // must write in.
            ASSERT_EQ(wave.OpenFile(false, fsRdWrPerm), noErr);
            ASSERT_EQ(wave.CheckFile(), noErr);
            ASSERT_EQ(wave.SetPitch(71), noErr);
        }
        CWave again(file.Spec());
        ASSERT_EQ(again.CheckFile(), noErr);
        EXPECT_EQ(again.GetPitch(), 71);
        UInt32 start = 0, end = 0;
        ASSERT_EQ(again.GetLoop(&start, &end), noErr);
        // The loop end is still 2, so SetPitch changed the unity note and nothing else in the
        // chunk.
        EXPECT_EQ(end, 2u);
    }
}

// The loader byte-swaps samples when bigEndianData is set: a WAVE file must
// not look big-endian before CheckFile has looked at it.
TEST(Wave, IsLittleEndianUntilCheckFileFindsRifx) {
    for (bool bigEndian : {false, true}) {
        WaveFile file(MakeWave(With([&](WaveRecipe& r) { r.bigEndian = bigEndian; })));
        CWave wave(file.Spec());
        // Both flags are false on a new reader, even for a RIFX file.
        EXPECT_FALSE(wave.bigEndianData);
        EXPECT_FALSE(wave.bigEndianSizes);
        ASSERT_EQ(wave.CheckFile(), noErr);
        EXPECT_EQ(bool(wave.bigEndianData), bigEndian);
        EXPECT_EQ(bool(wave.bigEndianSizes), bigEndian);
    }
}
