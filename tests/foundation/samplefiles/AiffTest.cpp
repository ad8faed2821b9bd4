/*
 * Checks that CAIFF reads format, sample data, loops and root key from AIFF and AIFC files, and
 * that it relies only on bytes the file really holds. Small builders write MARK and INST chunk
 * bodies. An AiffRecipe is turned by MakeAiff into a FORM file of COMM, optional INST and MARK,
 * and SSND. AiffFile writes those bytes to a temporary folder and opens a CAIFF on them. One
 * parameterised suite compares files made by libsndfile and sox with libsndfile's own decoding;
 * two others feed hand-made edge cases. ReportedFailures collects any messages the reader reports,
 * so each case can require a given message or none.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "SampleFileSupport.h"
#include "foundation/samplefiles/CAIFF.h"
#include "platform/carbon/MacMemory.h"

using namespace sftest;

namespace {

// One MARK entry: a signed ID, a frame position and a name stored as a length-prefixed string.
struct Marker {
    SInt16 id;
    UInt32 position;
    std::string name;
};

// Builds a MARK body: a 16-bit count followed by each marker's ID, position, length byte and name.
// storedCount lets the count differ from the markers actually written.
Bytes Markers(const std::vector<Marker>& markers, std::optional<UInt16> storedCount = std::nullopt) {
    ByteWriter w;
    w.BE16(storedCount.value_or(UInt16(markers.size())));
    for (const Marker& m : markers) {
        w.BE16(UInt16(m.id)).BE32(m.position);
        w.bytes.push_back(UInt8(m.name.size()));
        w.Raw(Bytes(m.name.begin(), m.name.end()));
        // Length byte plus name must fill an even number of bytes. "ab" is 1 + 2 = 3 bytes, so a
        // zero is added to make 4; "x" is already 2.
        if (m.name.size() % 2 == 0) w.bytes.push_back(0);
    }
    return w.bytes;
}

// Two markers; the second one's name claims 200 bytes that the chunk does not hold.
Bytes MarkersWithLongName() {
    Bytes m = Markers({{1, 100, "x"}, {2, 300, "yy"}});
    // Index 16 is the second marker's length byte: 2 count bytes, 8 for the first marker (2 ID + 4
    // position + length + "x"), then 6 for the second marker's ID and position.
    m[2 + 8 + 6] = 200;
    return m;
}

// Builds a 20-byte INST body: base note, zero detune, note range 0 to 127, velocity range 1 to
// 127, zero gain, the sustain loop's play mode and its begin and end marker IDs, then three zero
// words for the release loop.
Bytes Instrument(UInt8 baseNote, SInt16 playMode, SInt16 beginId, SInt16 endId) {
    ByteWriter w;
    w.bytes = {baseNote, 0, 0, 127, 1, 127};
    w.BE16(0).BE16(UInt16(playMode)).BE16(UInt16(beginId)).BE16(UInt16(endId)).BE16(0).BE16(0).BE16(0);
    return w.bytes;
}

// The defaults make a consistent file: mono, 16 bits, 4 frames, and exactly the 8 sample bytes
// those frames need.
struct AiffRecipe {
    const char* form = "AIFF";
    SInt16 channels = 1;
    UInt32 frames = 4;
    SInt16 bits = 16;
    std::optional<UInt32> commBytes;  // cut the common chunk to this many bytes
    const char* compression = "NONE";
    UInt32 ssndOffset = 0;                // padding bytes before the first frame
    std::optional<UInt32> offsetField;    // stored offset, when it differs from the padding
    Bytes samples = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::optional<Bytes> instrument;
    std::optional<Bytes> markers;
};

// Chunks are written as COMM, then INST and MARK when given, then SSND, so data always follows the
// markers.
Bytes MakeAiff(const AiffRecipe& r) {
    const Float80 rate = DoubleToFloat80(22050.0);
    ByteWriter comm;
    // COMM is 2 + 4 + 2 + 10 = 18 bytes: channels, frames, bits and the 80-bit sample rate.
    comm.BE16(UInt16(r.channels)).BE32(r.frames).BE16(UInt16(r.bits)).Raw(Bytes(rate.bytes, rate.bytes + 10));
    // An AIFC common chunk adds the compression tag and two more bytes, for 24 in all.
    if (std::string(r.form) == "AIFC") comm.Tag(r.compression).Fill(2);
    // Truncating lets a case hand the reader a common chunk shorter than its fields.
    if (r.commBytes) comm.bytes.resize(*r.commBytes);
    ByteWriter ssnd;
    // SSND: the offset field (the padding length unless overridden), a zero block size, the
    // padding filled with 0xEE, then the samples.
    ssnd.BE32(r.offsetField.value_or(r.ssndOffset)).BE32(0).Fill(r.ssndOffset, 0xEE).Raw(r.samples);
    std::vector<Bytes> chunks = {Chunk("COMM", comm.bytes)};
    if (r.instrument) chunks.push_back(Chunk("INST", *r.instrument));
    if (r.markers) chunks.push_back(Chunk("MARK", *r.markers));
    chunks.push_back(Chunk("SSND", ssnd.bytes));
    return FormFile(r.form, chunks);
}

class AiffFile {
public:
    // The CAIFF is made only after the bytes are on disk. The folder is declared before it, so it
    // is destroyed after the CAIFF and the file outlives its reader.
    explicit AiffFile(const Bytes& bytes) {
        WriteFileBytes(folder.Path("f.aif"), bytes);
        aiff.emplace(folder.Spec("f.aif"));
    }
    CAIFF& operator*() { return *aiff; }
    CAIFF* operator->() { return &*aiff; }

private:
    TempFolder folder;
    std::optional<CAIFF> aiff;
};

}  // namespace

// --- Files made by libsndfile and sox, read sample for sample ---

struct ForeignAiff {
    const char* name;
    // When it is not "sndfile", the maker is a sox command whose %s receives the output path.
    const char* maker;  // "sndfile" or a sox command line writing %s
    int sndfileFormat;
    int channels;
    OSType compression;
    // Tells LeftAligned how to turn the stored bytes into values comparable with libsndfile's
    // output.
    SampleCoding coding;
};

class ForeignAiffFiles : public testing::TestWithParam<ForeignAiff> {};

TEST_P(ForeignAiffFiles, ReadSampleForSampleAsLibsndfileDecodes) {
    const ForeignAiff& c = GetParam();
    TempFolder folder;
    const std::string path = folder.Path("in.aif");
    SndFileRecipe recipe;
    recipe.format = c.sndfileFormat;
    recipe.channels = c.channels;
    recipe.rate = 22050;
    recipe.frames = 777;
    ASSERT_TRUE(MakeForeignFile(path, c.maker, recipe)) << c.maker;
    int channels = 0;
    // libsndfile's decoding is the reference here: interleaved ints, frame by frame, with the
    // channel count it found.
    const std::vector<int> decoded = DecodeWithSndfile(path, &channels);
    ASSERT_EQ(channels, c.channels);

    CAIFF aiff(folder.Spec("in.aif"));
    SInt16 fileChannels = 0, bits = 0;
    UInt32 frames = 0, compression = 0;
    Float80 rate;
    ASSERT_EQ(aiff.GetChannels(&fileChannels), noErr);
    ASSERT_EQ(aiff.GetSampleBits(&bits), noErr);
    ASSERT_EQ(aiff.GetFrames(&frames), noErr);
    ASSERT_EQ(aiff.GetCompression(&compression), noErr);
    ASSERT_EQ(aiff.GetSampleRate(&rate), noErr);
    EXPECT_EQ(fileChannels, c.channels);
    // decoded holds one int per sample, so its size must equal frames times channels.
    EXPECT_EQ(frames * UInt32(channels), decoded.size());
    EXPECT_EQ(compression, c.compression);
    EXPECT_EQ(Float80ToDouble(rate), 22050.0);

    HandleHolder data;
    // Asks for 100 frames past the end; success and the full match below show the read stops at
    // the frames that exist.
    ASSERT_EQ(aiff.GetSampleData(&data.h, 1, c.channels, 1, frames + 100), noErr);
    // Float data are compared as raw bytes taken from the data offset, 4 bytes per sample, instead
    // of as ints.
    if (c.compression == FourCC("fl32") || c.compression == FourCC("FL32")) {
        // Float samples are handed out as stored; the loader refuses this compression.
        UInt64 offset = 0;
        ASSERT_EQ(aiff.GetDataOffset(&offset), noErr);
        const Bytes file = ReadFileBytes(path);
        EXPECT_EQ(HandleBytes(data.h), Bytes(file.begin() + offset, file.begin() + offset + frames * channels * 4));
        return;
    }
    EXPECT_EQ(LeftAligned(data.h, bits, c.coding), decoded);

    // The last channel alone, of a run of frames in the middle.
    HandleHolder last;
    // Channel and frame bounds are 1-based and inclusive: only the last channel, frames 10 through
    // 20.
    ASSERT_EQ(aiff.GetSampleData(&last.h, c.channels, c.channels, 10, 20), noErr);
    std::vector<int> expected;
    // The last channel of 1-based frame f sits at (f - 1) * channels + channels - 1; for stereo,
    // frame 10 is index 19.
    for (UInt32 f = 10; f <= 20; ++f) expected.push_back(decoded[(f - 1) * channels + channels - 1]);
    EXPECT_EQ(LeftAligned(last.h, bits, c.coding), expected);
}

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Makers, ForeignAiffFiles,
    testing::Values(
        ForeignAiff{"sf8mono", "sndfile", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, FourCC("NONE"), SampleCoding::SignedBigEndian},
        ForeignAiff{"sf16stereo", "sndfile", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, FourCC("NONE"), SampleCoding::SignedBigEndian},
        ForeignAiff{"sf24stereo", "sndfile", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, FourCC("NONE"), SampleCoding::SignedBigEndian},
        ForeignAiff{"sf32mono", "sndfile", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 1, FourCC("NONE"), SampleCoding::SignedBigEndian},
        ForeignAiff{"sfRawU8", "sndfile", SF_FORMAT_AIFF | SF_FORMAT_PCM_U8, 2, FourCC("raw "), SampleCoding::Unsigned8},
        ForeignAiff{"sfSowt16", "sndfile", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, FourCC("sowt"), SampleCoding::SignedLittleEndian},
        ForeignAiff{"sfFloat", "sndfile", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1, FourCC("FL32"), SampleCoding::SignedBigEndian},
        ForeignAiff{"soxFloat", "sox -n -r 22050 -e floating-point -b 32 -c 2 -t aifc %s synth 0.02 sine 440 sine 220", 0, 2, FourCC("fl32"), SampleCoding::SignedBigEndian},
        ForeignAiff{"sox16stereo", "sox -n -r 22050 -b 16 -c 2 -t aiff %s synth 0.02 sine 440 sine 660", 0, 2, FourCC("NONE"), SampleCoding::SignedBigEndian},
        ForeignAiff{"sox8mono", "sox -n -r 22050 -b 8 -e signed -c 1 -t aiff %s synth 0.02 sine 440", 0, 1, FourCC("NONE"), SampleCoding::SignedBigEndian},
        ForeignAiff{"soxAifcNone24", "sox -n -r 22050 -b 24 -c 2 -t aifc %s synth 0.02 sine 440 sine 220", 0, 2, FourCC("NONE"), SampleCoding::SignedBigEndian}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Root key and sustain loop ---

struct AiffLoopCase {
    const char* name;
    std::optional<Bytes> instrument;
    std::optional<Bytes> markers;
    OSErr expectedCode;
    UInt32 start, end;
    SInt8 pitch;
    const char* message;
};

class AiffLoops : public testing::TestWithParam<AiffLoopCase> {};

// The file is built from a default recipe with only the INST and MARK chunks of the case added.
TEST_P(AiffLoops, FollowTheMarkersWithinTheChunk) {
    const AiffLoopCase& c = GetParam();
    AiffRecipe recipe;
    recipe.instrument = c.instrument;
    recipe.markers = c.markers;
    AiffFile aiff(MakeAiff(recipe));
    ReportedFailures shown(aiff->Failures());
    // Starting at 7 shows whether GetLoop overwrote each output, even on failure.
    UInt32 start = 7, end = 7;
    EXPECT_EQ(aiff->GetLoop(&start, &end), c.expectedCode);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    SInt8 pitch = 0;
    // The case sets the expected pitch to -1 when no usable INST chunk exists and to the base note
    // otherwise.
    aiff->GetMIDIPitch(&pitch);
    EXPECT_EQ(pitch, c.pitch);
    shown.Expect(c.message);
}

// From the expectations: the loop end is the end marker's position minus one (300 gives 299, and
// one marker used for both begin and end gives 100 and 99). Play mode 0 returns 0 with no loop.
// When a marker count or name runs past the chunk, the begin marker is still found but the end is
// not, and a message is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, AiffLoops,
    testing::Values(
        AiffLoopCase{"noInstrument", std::nullopt, std::nullopt, 1, 0, 0, -1, ""},
        AiffLoopCase{"noMarkers", Instrument(64, 1, 1, 2), std::nullopt, 1, 0, 0, 64, ""},
        AiffLoopCase{"playModeNone", Instrument(61, 0, 1, 2), Markers({{1, 100, "a"}, {2, 300, "b"}}), 0, 0, 0, 61, ""},
        AiffLoopCase{"oddAndEvenNames", Instrument(62, 1, 1, 2), Markers({{1, 100, "ab"}, {2, 300, "abc"}}), 0, 100, 299, 62, ""},
        AiffLoopCase{"sameMarker", Instrument(63, 1, 5, 5), Markers({{5, 100, ""}}), 0, 100, 99, 63, ""},
        AiffLoopCase{"countPastChunk", Instrument(60, 1, 1, 2), Markers({{1, 100, "x"}}, 5000), 1, 100, 0, 60,
                 "CAIFF::GetLoop - Loop marker not found"},
        AiffLoopCase{"namePastChunk", Instrument(60, 1, 1, 2), MarkersWithLongName(), 1, 100, 0, 60,
                 "CAIFF::GetLoop - Loop marker not found"},
        AiffLoopCase{"shortInstrument", Bytes(10), Markers({{1, 100, "a"}}), 1, 0, 0, -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Format and sample data from hand-made files ---

struct DataCase {
    const char* name;
    AiffRecipe recipe;
    OSErr formatCode;  // GetChannels
    UInt32 frames;
    OSErr dataCode;    // GetSampleData(1, 1, 1, 100)
    Bytes data;
};

class AiffData : public testing::TestWithParam<DataCase> {};

// Every case must succeed or fail without reporting any message.
TEST_P(AiffData, ComesFromTheBytesThatExist) {
    const DataCase& c = GetParam();
    AiffFile aiff(MakeAiff(c.recipe));
    ReportedFailures shown(aiff->Failures());
    SInt16 channels = 0;
    EXPECT_EQ(aiff->GetChannels(&channels), c.formatCode);
    // 12345 is a sentinel: cases where the common chunk cannot be read expect it left untouched.
    UInt32 frames = 12345;
    aiff->GetFrames(&frames);
    EXPECT_EQ(frames, c.frames);
    HandleHolder data;
    EXPECT_EQ(aiff->GetSampleData(&data.h, 1, 1, 1, 100), c.dataCode);
    EXPECT_EQ(HandleBytes(data.h), c.data);
    EXPECT_EQ(shown.Text(), "");
}

namespace {
// Makes a default recipe and lets the lambda change only the fields a case is about.
AiffRecipe With(std::function<void(AiffRecipe&)> change) {
    AiffRecipe r;
    change(r);
    return r;
}
// All eight sample bytes, that is, the four 16-bit mono frames of the default recipe.
const Bytes kAllFour = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
}  // namespace

// framesPastData expects 4 frames although 1000000 are claimed, so the count follows the 8 bytes
// present. Zero or negative channels, non-byte bit depths, empty data and a huge offset all give 0
// frames and error 1 without a message. A COMM shorter than 18 bytes (24 for AIFC) fails
// GetChannels as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, AiffData,
    testing::Values(
        DataCase{"plain", AiffRecipe{}, noErr, 4, noErr, kAllFour},
        // the offset field skips padding before the first frame
        DataCase{"soundDataOffset", With([](AiffRecipe& r) { r.ssndOffset = 6; }), noErr, 4, noErr, kAllFour},
        // more frames claimed than the sound data hold
        DataCase{"framesPastData", With([](AiffRecipe& r) { r.frames = 1000000; }), noErr, 4, noErr, kAllFour},
        DataCase{"hugeCounts", With([](AiffRecipe& r) { r.frames = 0xFFFFFFFF; r.channels = 0x7FFF; }), noErr, 0, 1, {}},
        DataCase{"noChannels", With([](AiffRecipe& r) { r.channels = 0; }), noErr, 0, 1, {}},
        DataCase{"negativeChannels", With([](AiffRecipe& r) { r.channels = -2; }), noErr, 0, 1, {}},
        DataCase{"twelveBits", With([](AiffRecipe& r) { r.bits = 12; }), noErr, 0, 1, {}},
        DataCase{"zeroBits", With([](AiffRecipe& r) { r.bits = 0; }), noErr, 0, 1, {}},
        DataCase{"emptySoundData", With([](AiffRecipe& r) { r.samples = {}; }), noErr, 0, 1, {}},
        DataCase{"offsetPastChunk", With([](AiffRecipe& r) { r.offsetField = 0xFFFFFFF0; }), noErr, 0, 1, {}},
        DataCase{"shortCommon", With([](AiffRecipe& r) { r.commBytes = 16; }), 1, 12345, 1, {}},
        DataCase{"shortAifcCommon", With([](AiffRecipe& r) { r.form = "AIFC"; r.commBytes = 18; }), 1, 12345, 1, {}},
        DataCase{"aifcTwos", With([](AiffRecipe& r) { r.form = "AIFC"; r.compression = "twos"; }), noErr, 4, noErr, kAllFour}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Aiff, CompressionCodes) {
    UInt32 code = 0;
    AiffFile twos(MakeAiff(With([](AiffRecipe& r) { r.form = "AIFC"; r.compression = "twos"; })));
    ASSERT_EQ(twos->GetCompression(&code), noErr);
    EXPECT_EQ(code, FourCC("twos"));
    // An AIFF file is 'NONE' even when its common chunk could not be read.
    AiffFile plain(MakeAiff(With([](AiffRecipe& r) { r.commBytes = 4; })));
    // With its COMM cut to 4 bytes the file still reports 'NONE', since a plain AIFF carries no
    // compression field.
    ASSERT_EQ(plain->GetCompression(&code), noErr);
    EXPECT_EQ(code, FourCC("NONE"));
}

// 12 + 26 + 16 + 6 = 60 bytes into the file, with the 6 padding bytes skipped.
TEST(Aiff, DataOffsetHonoursTheOffsetField) {
    AiffFile aiff(MakeAiff(With([](AiffRecipe& r) { r.ssndOffset = 6; })));
    UInt64 offset = 0;
    ASSERT_EQ(aiff->GetDataOffset(&offset), noErr);
    // FORM header and type, COMM (8 + 18), SSND header and its two fields, the padding
    EXPECT_EQ(offset, 12u + 26u + 16u + 6u);
}

// With 2 channels and 2 frames the bytes read 11 22 | 33 44 for frame 1 and 55 66 | 77 88 for
// frame 2. A channel of 0, a first channel above the last, a last channel past 2, a frame of 0,
// reversed frames and a first frame past 2 are all refused.
TEST(Aiff, BoundsOutsideTheContractAreRefusedSilently) {
    AiffFile aiff(MakeAiff(With([](AiffRecipe& r) { r.channels = 2; r.frames = 2; })));
    ReportedFailures shown(aiff->Failures());
    HandleHolder data;
    const struct { int firstChannel, lastChannel; UInt32 firstFrame, lastFrame; } refused[] = {
        {0, 1, 1, 2}, {2, 1, 1, 2}, {1, 3, 1, 2}, {1, 2, 0, 2}, {1, 2, 2, 1}, {1, 2, 3, 9}};
    for (const auto& b : refused) {
        EXPECT_EQ(aiff->GetSampleData(&data.h, b.firstChannel, b.lastChannel, b.firstFrame, b.lastFrame), 1);
        // A refused read leaves the handle null.
        EXPECT_EQ(data.h, nullptr);
    }
    // A last frame beyond the file is accepted once the first frame exists: channel 2 of frame 2
    // gives 77 88.
    ASSERT_EQ(aiff->GetSampleData(&data.h, 2, 2, 2, 9), noErr);
    EXPECT_EQ(HandleBytes(data.h), Bytes({0x77, 0x88}));
    EXPECT_EQ(shown.Text(), "");
}
