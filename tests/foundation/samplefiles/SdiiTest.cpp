/*
 * Tests CSDII on Sound Designer II files, which keep raw sample bytes in the data fork and their
 * format as Pascal strings in 'STR ' resources 1000 to 1002 and a loop as an 'sdLL' record in the
 * resource fork. The files come from three places: libsndfile writes them and CSDII must read what
 * libsndfile decodes; CSDII writes them and libsndfile must read them back; or WriteSdii builds
 * them from an SdiiRecipe whose resources can be left out or spoiled. Each test works in its own
 * TempFolder. Messages are checked through a ReportedFailures attached to the reader's failure
 * list before the calls that should report.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "SampleFileSupport.h"
#include "foundation/samplefiles/CSDII.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/ResourceFork.h"
#include "platform/carbon/Resources.h"

using namespace sftest;

namespace {

// One length byte, then the characters, so "2" becomes {1, '2'}; the length is cast to UInt8, so a
// text must stay under 256 characters.
Bytes PascalBytes(const std::string& text) {
    Bytes b(text.size() + 1);
    b[0] = UInt8(text.size());
    std::copy(text.begin(), text.end(), b.begin() + 1);
    return b;
}

// The resources of a hand-made Sound Designer II file; nullopt leaves one out.
struct SdiiRecipe {
    // The defaults make 16-bit stereo at 44100 Hz; the sample size is in bytes ("2" for 16 bits,
    // "3" for 24 bits as the write test shows), so the eight sample bytes are two frames of four
    // bytes each.
    std::optional<Bytes> sampleSize = PascalBytes("2");
    std::optional<Bytes> sampleRate = PascalBytes("44100.0000");
    std::optional<Bytes> channels = PascalBytes("2");
    std::optional<Bytes> loop;
    Bytes samples = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
};

// All fields are big-endian: the loop count sits at byte 6, the start at byte 8 and the end at
// byte 12, in 24 bytes in all. The end stored is the frame after the loop: SetLoop(100, 199) must
// write the record LoopRecord(1, 100, 200), and reading that record gives 199.
Bytes LoopRecord(UInt16 count, UInt32 start, UInt32 end) {
    ByteWriter w;
    w.BE16(1).BE16(0).BE16(0).BE16(count).BE32(start).BE32(end).BE16(1).BE16(117).BE16(0).BE16(0);
    return w.bytes;
}

// Truncates, or zero-extends when 'size' is larger; taken by value so the caller's record is
// untouched.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The data fork holds the samples exactly as given, and the fork gets only the resources the
// recipe has, so a nullopt field makes a file that lacks that resource.
void WriteSdii(const std::string& path, const SdiiRecipe& r) {
    WriteFileBytes(path, r.samples);
    ForkContents contents;
    auto add = [&](const char* type, ResID id, const char* name, const std::optional<Bytes>& data) {
        if (data) contents.resources.push_back({Code(type), id, 0, std::string(name), *data});
    };
    add("STR ", 1000, "Sample Size", r.sampleSize);
    add("STR ", 1001, "Sample Rate", r.sampleRate);
    add("STR ", 1002, "Channels", r.channels);
    add("sdLL", 1000, "Loop", r.loop);
    // Written after the data fork so the file exists; the fork replaces any fork the path had.
    ASSERT_EQ(WriteResourceForkOf(path, *BuildResourceFork(contents)), noErr);
}

// The bytes of one resource of a file's fork.
Bytes ResourceBytes(const std::string& path, const char* type, ResID id) {
    // An empty result means the fork could not be read or parsed, or has no such resource; callers
    // use that to check a resource is absent.
    std::vector<UInt8> fork;
    ForkContents contents;
    if (ReadResourceForkOf(path, fork) != noErr || !ParseResourceFork(fork.data(), fork.size(), contents)) return {};
    for (const ForkResource& r : contents.resources)
        if (r.type == Code(type) && r.id == id) return r.data;
    return {};
}

// Collects the command's standard output line by line through a pipe; the result is empty when the
// pipe cannot be opened.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

}  // namespace

// --- Files written by libsndfile, read by CSDII ---

struct ForeignSdii {
    const char* name;
    int format;
    int channels;
    // The sample size CSDII must report for the libsndfile sub-format of this case.
    SInt16 bits;
};

class SndfileWritten : public testing::TestWithParam<ForeignSdii> {};

TEST_P(SndfileWritten, AreReadSampleForSample) {
    const ForeignSdii& c = GetParam();
    TempFolder folder;
    const std::string path = folder.Path("in.sd2");
    SndFileRecipe recipe;
    // An SD2 container with the case's PCM width; libsndfile is also the judge of what the samples
    // are.
    recipe.format = SF_FORMAT_SD2 | c.format;
    recipe.channels = c.channels;
    recipe.rate = 22050;
    recipe.frames = 513;
    ASSERT_TRUE(WriteWithSndfile(path, recipe));
    int channels = 0;
    // The reference: every sample of every channel, interleaved and left-aligned to 32 bits.
    const std::vector<int> decoded = DecodeWithSndfile(path, &channels);

    // Read the file as a separate reader, after libsndfile has closed it.
    CSDII sdii(folder.Spec("in.sd2"));
    SInt16 bits = 0, fileChannels = 0;
    double rate = 0;
    UInt32 frames = 0;
    ASSERT_EQ(sdii.GetSampleBits(&bits), noErr);
    ASSERT_EQ(sdii.GetChannels(&fileChannels), noErr);
    ASSERT_EQ(sdii.GetSampleRate(&rate), noErr);
    ASSERT_EQ(sdii.GetFrames(&frames), noErr);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(fileChannels, c.channels);
    EXPECT_EQ(rate, 22050.0);
    EXPECT_EQ(frames, 513u);
    HandleHolder data;
    // Asks for channels 1 to c.channels and frames from 1 on, here the whole file, as one
    // interleaved handle.
    ASSERT_EQ(sdii.GetSampleData(&data.h, 1, c.channels, 1, frames), noErr);
    // SD2 samples are stored signed big-endian; left-aligning them at the reported width lets each
    // width compare with the same 32-bit decode.
    EXPECT_EQ(LeftAligned(data.h, bits, SampleCoding::SignedBigEndian), decoded);
}

INSTANTIATE_TEST_SUITE_P(Formats, SndfileWritten,
                         testing::Values(ForeignSdii{"s8mono", SF_FORMAT_PCM_S8, 1, 8},
                                         ForeignSdii{"s16stereo", SF_FORMAT_PCM_16, 2, 16},
                                         ForeignSdii{"s24mono", SF_FORMAT_PCM_24, 1, 24},
                                         ForeignSdii{"s32stereo", SF_FORMAT_PCM_32, 2, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Files written by CSDII, read by libsndfile ---

struct OwnSdii {
    const char* name;
    SInt16 bits;
    SInt16 channels;
    double rate;
    UInt32 frames;
    // With HeaderWrite, the setters' resources are held back until Commit writes them together.
    bool inOneWrite = false;  // the header's resources written together (HeaderWrite)
};

class CsdiiWritten : public testing::TestWithParam<OwnSdii> {};

TEST_P(CsdiiWritten, AreReadByLibsndfile) {
    const OwnSdii& c = GetParam();
    TempFolder folder;
    const std::string path = folder.Path("out.sd2");
    // frames × channels × bytes per sample, e.g. 257 × 2 × 3 = 1542 bytes for s24stereo.
    Bytes samples(std::size_t(c.frames) * c.channels * (c.bits / 8));
    // (i × 37 + 11) mod 256 gives bytes that change from one to the next (11, 48, 85, ...), so
    // swapped or shifted bytes show in the comparison.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = UInt8(i * 37 + 11);
    {
        CSDII sdii(folder.Spec("out.sd2"));
        ASSERT_NO_THROW(sdii.CreateNewFile(kUnknownType, FourCC("Sd2f")));
        std::optional<CSDII::HeaderWrite> header;
        // The HeaderWrite is made before any setter so that every resource the setters make goes
        // through it.
        if (c.inOneWrite) header.emplace(sdii);
        ASSERT_EQ(sdii.SetSampleRate(c.rate), noErr);
        ASSERT_EQ(sdii.SetSampleBits(c.bits), noErr);
        HandleHolder data{NewHandleWith(samples)};
        ASSERT_EQ(sdii.SetSampleData(&data.h), noErr);
        ASSERT_EQ(sdii.SetChannels(c.channels), noErr);
        // Stores the record with end 20, the frame after the loop.
        ASSERT_EQ(sdii.SetLoop(10, 19), noErr);
        if (header) {
            // Before Commit the fork has no sample-rate resource yet, even though SetSampleRate
            // returned noErr.
            EXPECT_TRUE(ResourceBytes(path, "STR ", 1001).empty());  // nothing written yet
            EXPECT_EQ(header->Commit(), noErr);
        }
    }
    // Errors are merged into the text so a failing check prints whatever sndfile-info said.
    const std::string info = CommandOutput("sndfile-info '" + path + "' 2>&1");
    // The rates are all whole numbers, so int() gives the digits sndfile-info prints.
    EXPECT_NE(info.find("Sample Rate : " + std::to_string(int(c.rate))), std::string::npos) << info;
    EXPECT_NE(info.find("Channels    : " + std::to_string(c.channels)), std::string::npos) << info;
    EXPECT_NE(info.find("Frames      : " + std::to_string(c.frames)), std::string::npos) << info;

    int channels = 0;
    const std::vector<int> decoded = DecodeWithSndfile(path, &channels);
    // The expected samples come from the bytes handed to CSDII, not from the file, so a write that
    // changed them fails.
    HandleHolder written{NewHandleWith(samples)};
    EXPECT_EQ(decoded, LeftAligned(written.h, c.bits, SampleCoding::SignedBigEndian));
}

INSTANTIATE_TEST_SUITE_P(Formats, CsdiiWritten,
                         testing::Values(OwnSdii{"s8stereo", 8, 2, 22050.0, 300},
                                         OwnSdii{"s16mono", 16, 1, 44100.0, 1000},
                                         OwnSdii{"s24stereo", 24, 2, 48000.0, 257},
                                         OwnSdii{"s32mono", 32, 1, 96000.0, 64},
                                         OwnSdii{"s16monoOneWrite", 16, 1, 44100.0, 1000, true},
                                         OwnSdii{"s24stereoOneWrite", 24, 2, 48000.0, 257, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Loops ---

struct SdiiLoopCase {
    const char* name;
    std::optional<Bytes> loop;
    UInt32 start, end;
};

class SdiiLoops : public testing::TestWithParam<SdiiLoopCase> {};

TEST_P(SdiiLoops, AreKeptOnlyInsideTheFrames) {
    const SdiiLoopCase& c = GetParam();
    TempFolder folder;
    SdiiRecipe recipe;
    // Sixteen-bit stereo takes four bytes a frame, so 1200 zero bytes are 300 frames, numbered 0
    // to 299.
    recipe.samples = Bytes(4 * 300);  // 300 frames of 16-bit stereo
    recipe.loop = c.loop;
    WriteSdii(folder.Path("s"), recipe);
    CSDII sdii(folder.Spec("s"));
    // 9 is no expected result, so a GetLoop that leaves a rejected loop unwritten fails the check;
    // rejected loops must come back as 0 and 0.
    UInt32 start = 9, end = 9;
    EXPECT_EQ(sdii.GetLoop(&start, &end), noErr);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
}

// A loop is kept when its count is not zero, its start is before its stored end, and that end is
// at most 300, the frame after the last; stored end 300 gives last frame 299, while 301 and an
// empty 100 to 100 give 0 and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SdiiLoops,
    testing::Values(SdiiLoopCase{"inside", LoopRecord(1, 100, 200), 100, 199},
                    SdiiLoopCase{"toTheLastFrame", LoopRecord(1, 0, 300), 0, 299},
                    SdiiLoopCase{"pastTheFrames", LoopRecord(1, 100, 301), 0, 0},
                    SdiiLoopCase{"empty", LoopRecord(1, 100, 100), 0, 0},
                    SdiiLoopCase{"noLoopCount", LoopRecord(0, 100, 200), 0, 0},
                    SdiiLoopCase{"none", std::nullopt, 0, 0},
                    // a short record: what it lacks counts as zero
                    SdiiLoopCase{"shortRecord", Cut(LoopRecord(1, 100, 0x00000200), 14), 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Fills a stretch of the stack with a pattern, so that a record the next
// call leaves partly unset would show it.
__attribute__((noinline)) void PaintStack() {
    // volatile keeps the stores from being dropped as unused, and noinline gives the pattern a
    // real frame of its own.
    volatile unsigned char paint[16384];
    for (auto& b : paint) b = 0xA5;
}

TEST(Sdii, SetLoopStoresTheFrameAfterTheLoop) {
    TempFolder folder;
    SdiiRecipe recipe;
    recipe.samples = Bytes(4 * 300);
    WriteSdii(folder.Path("s"), recipe);
    CSDII sdii(folder.Spec("s"));
    PaintStack();  // the record's other fields are zeros whatever the stack held
    ASSERT_EQ(sdii.SetLoop(100, 199), noErr);
    UInt32 start = 0, end = 0;
    ASSERT_EQ(sdii.GetLoop(&start, &end), noErr);
    EXPECT_EQ(start, 100u);
    EXPECT_EQ(end, 199u);
    // The whole record is compared byte for byte, so every field SetLoop does not set must be
    // zero, and the end must be stored as 200.
    EXPECT_EQ(ResourceBytes(folder.Path("s"), "sdLL", 1000), LoopRecord(1, 100, 200));
}

// --- Format resources ---

TEST(Sdii, SampleSizeAndRateAreStoredAsText) {
    TempFolder folder;
    SdiiRecipe recipe;
    WriteSdii(folder.Path("s"), recipe);
    CSDII sdii(folder.Spec("s"));
    // Twenty-four bits are stored as the byte count "3", as the next check shows.
    ASSERT_EQ(sdii.SetSampleBits(24), noErr);
    ASSERT_EQ(sdii.SetSampleRate(44100.0), noErr);
    EXPECT_EQ(ResourceBytes(folder.Path("s"), "STR ", 1000), PascalBytes("3"));
    // The rate is written with four decimals, matching the default recipe's text.
    EXPECT_EQ(ResourceBytes(folder.Path("s"), "STR ", 1001), PascalBytes("44100.0000"));
    SInt16 bits = 0;
    double rate = 0;
    ASSERT_EQ(sdii.GetSampleBits(&bits), noErr);
    ASSERT_EQ(sdii.GetSampleRate(&rate), noErr);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(rate, 44100.0);
}

// A process whose locale writes a comma for the decimal point still writes and
// reads rates with a point.
TEST(Sdii, SampleRateTextIgnoresTheProcessLocale) {
    TempFolder folder;
    const std::string locales = folder.Path("locales");
    std::filesystem::create_directory(locales);
    // localedef's exit status above 1 is taken as no locale made; 0 or 1 lets the test go on.
    if (sftest::Run("localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8'") > 1)
        GTEST_SKIP() << "no de_DE locale can be made here";
    ::setenv("LOCPATH", locales.c_str(), 1);
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    if (!switched) GTEST_SKIP() << "the de_DE locale cannot be used";
    // Formatting 0.5 under the new locale shows the comma is really in force; the probe is checked
    // only after the locale is set back.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);

    SdiiRecipe recipe;
    // The file's text uses a point, so a reader that follows the locale would stop at the point
    // and read 22050.
    recipe.sampleRate = PascalBytes("22050.5000");
    WriteSdii(folder.Path("s"), recipe);
    CSDII sdii(folder.Spec("s"));
    double rate = 0;
    const OSErr readErr = sdii.GetSampleRate(&rate);
    const OSErr writeErr = sdii.SetSampleRate(32000.25);
    // The C locale comes back before any check, so gtest's output and later tests run as usual.
    std::setlocale(LC_ALL, "C");
    // Proves the read and write above ran while a comma was the decimal point.
    EXPECT_STREQ(probe, "0,5");
    ASSERT_EQ(readErr, noErr);
    EXPECT_EQ(rate, 22050.5);
    ASSERT_EQ(writeErr, noErr);
    EXPECT_EQ(ResourceBytes(folder.Path("s"), "STR ", 1001), PascalBytes("32000.2500"));
}

// bitsCode and dataCode are the results GetSampleBits and GetSampleData must give, with 1 standing
// for a failure; 'message' is "" when nothing may be reported.
struct FormatCase {
    const char* name;
    SdiiRecipe recipe;
    OSErr bitsCode;
    SInt16 bits;
    UInt32 frames;
    OSErr dataCode;
    const char* message;
};

class SdiiFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(SdiiFormats, ComeFromTheResourcesAndTheDataFork) {
    const FormatCase& c = GetParam();
    TempFolder folder;
    WriteSdii(folder.Path("s"), c.recipe);
    CSDII sdii(folder.Spec("s"));
    ReportedFailures shown(sdii.Failures());
    SInt16 bits = 0;
    EXPECT_EQ(sdii.GetSampleBits(&bits), c.bitsCode);
    EXPECT_EQ(bits, c.bits);
    UInt32 frames = 0;
    // Only the frame count is compared; the result code is not.
    sdii.GetFrames(&frames);
    EXPECT_EQ(frames, c.frames);
    HandleHolder data;
    // One hundred frames of channel 1 are asked for but only two exist, so a readable file gives
    // the two left samples, 0x11 0x22 and 0x55 0x66.
    EXPECT_EQ(sdii.GetSampleData(&data.h, 1, 1, 1, 100), c.dataCode);
    EXPECT_EQ(HandleBytes(data.h), c.dataCode == noErr ? Bytes({0x11, 0x22, 0x55, 0x66}) : Bytes());
    shown.Expect(c.message);
}

namespace {
// A default recipe with one change, so each case lists only what it spoils.
SdiiRecipe With(std::function<void(SdiiRecipe&)> change) {
    SdiiRecipe r;
    change(r);
    return r;
}
}  // namespace

// Frames are the data-fork bytes over bytes per sample times channels: 8 / (2 × 2) = 2 in the
// plain case. A sample size or channel count of zero, or a missing channel count, gives no frames
// and no data without a message; a size that is too large, is not a number or is missing fails
// with one. A length byte of 9 over one character still reads "2".
INSTANTIATE_TEST_SUITE_P(
    Cases, SdiiFormats,
    testing::Values(
        FormatCase{"plain", SdiiRecipe{}, noErr, 16, 2, noErr, ""},
        FormatCase{"noChannels", With([](SdiiRecipe& r) { r.channels = PascalBytes("0"); }), noErr, 16, 0, 1, ""},
        FormatCase{"zeroSampleSize", With([](SdiiRecipe& r) { r.sampleSize = PascalBytes("0"); }), noErr, 0, 0, 1, ""},
        FormatCase{"hugeSampleSize", With([](SdiiRecipe& r) { r.sampleSize = PascalBytes("99999999999"); }), 1, 0, 0, 1,
                   "CSDII: Error reading sample-size"},
        FormatCase{"textSampleSize", With([](SdiiRecipe& r) { r.sampleSize = PascalBytes("two"); }), 1, 0, 0, 1,
                   "CSDII: Error reading sample-size"},
        // a length byte that claims more than the resource holds
        FormatCase{"cutSampleSize", With([](SdiiRecipe& r) { r.sampleSize = Bytes({9, '2'}); }), noErr, 16, 2, noErr, ""},
        FormatCase{"missingSampleSize", With([](SdiiRecipe& r) { r.sampleSize.reset(); }), 1, 0, 0, 1,
                   "CSDII: Error reading sample-size"},
        FormatCase{"missingChannels", With([](SdiiRecipe& r) { r.channels.reset(); }), noErr, 16, 0, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sdii, AFileWithoutAResourceForkAnswersOneSilently) {
    TempFolder folder;
    // Sixteen bytes of data fork and no fork at all.
    WriteFileBytes(folder.Path("plain"), Bytes(16));
    CSDII sdii(folder.Spec("plain"));
    ReportedFailures shown(sdii.Failures());
    SInt16 value = 0;
    double rate = 0;
    UInt32 frames = 0, start = 0, end = 0;
    HandleHolder data;
    EXPECT_EQ(sdii.GetSampleBits(&value), 1);
    EXPECT_EQ(sdii.GetChannels(&value), 1);
    EXPECT_EQ(sdii.GetSampleRate(&rate), 1);
    EXPECT_EQ(sdii.GetFrames(&frames), 1);
    EXPECT_EQ(sdii.GetLoop(&start, &end), 1);
    EXPECT_EQ(sdii.GetSampleData(&data.h, 1, 1, 1, 1), 1);
    // Each getter gives 1, and none of them reports a message.
    EXPECT_EQ(shown.Text(), "");
}

// Asking for the first frames of a long file reads those frames only: a 3 GB
// data fork (sparse on disk) gives its first ten frames.
TEST(Sdii, OnlyTheFramesAskedForAreRead) {
    TempFolder folder;
    WriteSdii(folder.Path("s"), SdiiRecipe{});
    // Extending to 3 GiB adds zero bytes after the eight sample bytes without storing them.
    std::filesystem::resize_file(folder.Path("s"), 3ull << 30);
    CSDII sdii(folder.Spec("s"));
    UInt32 frames = 0;
    ASSERT_EQ(sdii.GetFrames(&frames), noErr);
    // 3 × 2^30 bytes at four bytes a frame is 805306368 frames, still within UInt32.
    EXPECT_EQ(frames, (3ull << 30) / 4);
    HandleHolder data;
    // Ten frames of both channels are 10 × 2 × 2 = 40 bytes: the recipe's eight, then the zeros
    // the extension added.
    ASSERT_EQ(sdii.GetSampleData(&data.h, 1, 2, 1, 10), noErr);
    Bytes expected(40, 0);
    std::copy_n(Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}).begin(), 8, expected.begin());
    EXPECT_EQ(HandleBytes(data.h), expected);
}

// --- Writing samples ---

TEST(Sdii, StereoSamplesAreInterleavedLeftFirst) {
    TempFolder folder;
    const std::string path = folder.Path("s");
    WriteSdii(path, SdiiRecipe{});
    CSDII sdii(folder.Spec("s"));
    HandleHolder left{NewHandleWith({1, 2, 3, 4})}, right{NewHandleWith({5, 6, 7, 8})};
    ReportedFailures shown(sdii.Failures());
    // The sample size is taken from the reader's own state, not from the resource the recipe
    // wrote, so the first call must fail before SetSampleBits.
    EXPECT_EQ(sdii.SetStereoSampleData(&left.h, &right.h), 1);
    EXPECT_NE(shown.Text().find("CSDII: sample bytes has not been set."), std::string::npos);
    ASSERT_EQ(sdii.SetSampleBits(16), noErr);
    ASSERT_EQ(sdii.SetStereoSampleData(&left.h, &right.h), noErr);
    // With two-byte samples the output alternates one left and one right sample: 1 2, 5 6, 3 4, 7
    // 8.
    EXPECT_EQ(ReadFileBytes(path), Bytes({1, 2, 5, 6, 3, 4, 7, 8}));
}

TEST(Sdii, StereoHalvesMustMatchInSize) {
    TempFolder folder;
    WriteSdii(folder.Path("s"), SdiiRecipe{});
    CSDII sdii(folder.Spec("s"));
    ASSERT_EQ(sdii.SetSampleBits(16), noErr);
    HandleHolder left{NewHandleWith({1, 2, 3, 4})}, right{NewHandleWith({5, 6})};
    ReportedFailures shown(sdii.Failures());
    // Four left bytes against two right bytes must be refused with a message.
    EXPECT_EQ(sdii.SetStereoSampleData(&left.h, &right.h), 1);
    EXPECT_NE(shown.Text().find("CSDII: channels are different size."), std::string::npos);
}

TEST(Sdii, SetSampleDataReplacesTheWholeDataFork) {
    TempFolder folder;
    const std::string path = folder.Path("s");
    WriteSdii(path, SdiiRecipe{});
    CSDII sdii(folder.Spec("s"));
    HandleHolder data{NewHandleWith({9, 8})};
    ASSERT_EQ(sdii.SetSampleData(&data.h), noErr);
    // The recipe's eight bytes are gone, not merely overwritten at the start.
    EXPECT_EQ(ReadFileBytes(path), Bytes({9, 8}));
}
