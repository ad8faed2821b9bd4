/*
 * Tests CSoundResource finding the root key (MIDI pitch) in 'snd ' resources built by hand.
 * SoundResource wraps a sound header in a format 1 resource whose one buffer command names offset
 * 20; StandardHeader and ExtendedHeader make headers whose claimed sample counts can reach past
 * the bytes that follow. WriteSounds puts the resources in a file's fork, and OtherCurrentFile
 * keeps another fork open and current, so each test can check CSoundResource hands the current
 * file back after opening and closing its own. The last test reads from a file and folder that
 * cannot be written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "SampleFileSupport.h"
#include "foundation/samplefiles/CSoundResource.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/ResourceFork.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/Sound.h"

using namespace sftest;

namespace {

// A format 1 'snd ' resource: one data format, one buffer command naming the header at 20.
Bytes SoundResource(const Bytes& header) {
    ByteWriter w;
    // The header is 2 + 2 + 2 + 4 + 2 = 12 bytes and the command 8 more, so the sound header
    // starts at offset 20, where the command points.
    w.BE16(1).BE16(1).BE16(5).BE32(0x80).BE16(1);
    w.BE16(0x8000 | bufferCmd).BE16(0).BE32(20);
    w.Raw(header);
    return w.bytes;
}

// 'length' is the sample count the header claims and 'samplesPresent' the bytes really appended,
// so a length above samplesPresent reaches past the resource. The encoding byte sits at offset 20
// of the header and the base note at 21.
Bytes StandardHeader(UInt8 baseNote, UInt32 length, std::size_t samplesPresent, UInt8 encoding = stdSH) {
    ByteWriter w;
    w.BE32(0).BE32(length).BE32(0x56220000).BE32(0).BE32(0);
    w.bytes.push_back(encoding);
    w.bytes.push_back(baseNote);
    w.Fill(samplesPresent, 0x80);
    return w.bytes;
}

// The channel count replaces the standard header's length; after 22 bytes come the frame count and
// the bit width, making 64 header bytes before the samples. The claimed samples are channels ×
// frames × bits/8, e.g. 2 × 5 × 2 = 20; a non-zero cutTo truncates the bytes.
Bytes ExtendedHeader(UInt8 baseNote, UInt32 channels, UInt32 frames, UInt16 bits, std::size_t sampleBytes,
                     std::size_t cutTo = 0) {
    ByteWriter w;
    w.BE32(0).BE32(channels).BE32(0xAC440000).BE32(0).BE32(0);
    w.bytes.push_back(extSH);
    w.bytes.push_back(baseNote);
    w.BE32(frames).Fill(10).BE32(0).BE32(0).BE32(0).BE16(bits).Fill(14);
    w.Fill(sampleBytes, 1);
    if (cutTo) w.bytes.resize(cutTo);
    return w.bytes;
}

// Gives a file a resource fork holding 'snd ' resources of these ids.
void WriteSounds(const std::string& path, const std::vector<std::pair<ResID, Bytes>>& sounds) {
    // An empty data fork is made only when the file does not exist, so an existing file's data
    // fork stays as it was.
    if (access(path.c_str(), F_OK) != 0) WriteFileBytes(path, {});
    ForkContents contents;
    for (const auto& [id, bytes] : sounds)
        contents.resources.push_back({FourCC("snd "), id, 0, std::nullopt, bytes});
    ASSERT_EQ(WriteResourceForkOf(path, *BuildResourceFork(contents)), noErr);
}

// Another file's fork, open and current while a test runs.
class OtherCurrentFile {
public:
    // Opening the fork makes this file the current resource file; each test then checks it still
    // is after CSoundResource has come and gone.
    explicit OtherCurrentFile(const TempFolder& folder) {
        WriteSounds(folder.Path("other"), {{1, SoundResource(StandardHeader(1, 0, 0))}});
        const FSSpec spec = folder.Spec("other");
        refNum = FSpOpenResFile(&spec, fsRdPerm);
        EXPECT_NE(refNum, -1);
    }
    ~OtherCurrentFile() { CloseResFile(refNum); }
    SInt16 refNum;
};

}  // namespace

struct SoundCase {
    const char* name;
    Bytes resource;
    OSErr expected;
    UInt8 note;
    const char* message;
};

class SoundResources : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundResources, GiveTheRootKeyOfAHeaderInsideTheResource) {
    const SoundCase& c = GetParam();
    TempFolder folder;
    WriteSounds(folder.Path("s"), {{128, c.resource}});
    OtherCurrentFile other(folder);
    CSoundResource sound(folder.Spec("s"), 128);
    ReportedFailures shown(sound.Failures());
    // 0xEE is no expected note, so a failing call that wrote the note anyway fails the check.
    UInt8 note = 0xEE;
    EXPECT_EQ(sound.GetMIDIPitch(&note), c.expected);
    EXPECT_EQ(note, c.expected == noErr ? c.note : 0xEE);
    EXPECT_EQ(CurResFile(), other.refNum);
    shown.Expect(c.message);
}

// The compressed case claims three samples with none present and still answers, while every other
// header must fit inside the resource. The huge extended counts must be refused, not multiplied
// round into a small number, and four bytes hold no header at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundResources,
    testing::Values(
        SoundCase{"standard", SoundResource(StandardHeader(60, 10, 10)), noErr, 60, ""},
        SoundCase{"extended", SoundResource(ExtendedHeader(72, 2, 5, 16, 20)), noErr, 72, ""},
        SoundCase{"compressed", SoundResource(StandardHeader(48, 3, 0, cmpSH)), noErr, 48, ""},
        SoundCase{"encodingTwo", SoundResource(StandardHeader(60, 0, 0, 2)), 1, 0,
                  "CSoundResource::GetSoundHeader - Unrecognised sound resource type."},
        SoundCase{"standardSamplesPastEnd", SoundResource(StandardHeader(60, 1000, 10)), badFormat, 0,
                  "CSoundResource::GetSoundHeader - Error locating sound header."},
        SoundCase{"extendedSamplesPastEnd", SoundResource(ExtendedHeader(72, 2, 5, 16, 19)), badFormat, 0,
                  "CSoundResource::GetSoundHeader - Error locating sound header."},
        SoundCase{"extendedHugeCounts", SoundResource(ExtendedHeader(72, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 4)), badFormat, 0,
                  "CSoundResource::GetSoundHeader - Error locating sound header."},
        SoundCase{"extendedHeaderCut", SoundResource(ExtendedHeader(72, 1, 0, 8, 0, 40)), badFormat, 0,
                  "CSoundResource::GetSoundHeader - Error locating sound header."},
        SoundCase{"noHeader", Bytes({0, 1, 0, 0}), badFormat, 0,
                  "CSoundResource::GetSoundHeader - Error locating sound header."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundResource, MissingResourceClosesTheFileAndRestoresTheCurrentFile) {
    TempFolder folder;
    WriteSounds(folder.Path("s"), {{128, SoundResource(StandardHeader(60, 0, 0))}});
    OtherCurrentFile other(folder);
    // The fork holds only id 128, so loading 129 fails.
    CSoundResource sound(folder.Spec("s"), 129);
    ReportedFailures shown(sound.Failures());
    UInt8 note = 0;
    EXPECT_EQ(sound.GetMIDIPitch(&note), resNotFound);
    EXPECT_NE(shown.Text().find("CSoundResource::LoadResource - Error loading resource."), std::string::npos);
    EXPECT_EQ(CurResFile(), other.refNum);
    // Closed: the chain holds the other file only.
    EXPECT_EQ(Get1Resource(FourCC("snd "), 128), nullptr);
}

TEST(SoundResource, FileWithoutAForkIsReported) {
    TempFolder folder;
    WriteFileBytes(folder.Path("plain"), {1, 2, 3});
    OtherCurrentFile other(folder);
    CSoundResource sound(folder.Spec("plain"), 128);
    ReportedFailures shown(sound.Failures());
    // A file with no fork fails in the open step, and the current file is still the other one.
    EXPECT_EQ(sound.LoadResource(), 1);
    EXPECT_NE(shown.Text().find("CSoundResource::OpenFile - Error opening file."), std::string::npos);
    EXPECT_EQ(CurResFile(), other.refNum);
}

TEST(SoundResource, AStandardSoundIsLoadedAgainForEachQuestion) {
    TempFolder folder;
    const std::string path = folder.Path("s");
    WriteSounds(path, {{128, SoundResource(StandardHeader(60, 4, 4))}});
    CSoundResource sound(folder.Spec("s"), 128);
    UInt8 note = 0;
    ASSERT_EQ(sound.GetMIDIPitch(&note), noErr);
    EXPECT_EQ(note, 60);
    // The fork is rewritten under the same object; a standard header is looked up again on each
    // call, so the new note shows.
    WriteSounds(path, {{128, SoundResource(StandardHeader(65, 4, 4))}});
    ASSERT_EQ(sound.GetMIDIPitch(&note), noErr);
    EXPECT_EQ(note, 65);
    // An extended header stays located.
    WriteSounds(path, {{128, SoundResource(ExtendedHeader(70, 1, 4, 8, 4))}});
    ASSERT_EQ(sound.GetMIDIPitch(&note), noErr);
    // Rewriting the fork now changes nothing: the note stays 70, so an extended header found once
    // is not looked up again.
    WriteSounds(path, {{128, SoundResource(ExtendedHeader(71, 1, 4, 8, 4))}});
    ASSERT_EQ(sound.GetMIDIPitch(&note), noErr);
    EXPECT_EQ(note, 70);
}

// A file this process may not write (a locked file, or one on a read-only
// disk) still gives its sound. As root every file is writable, so the check
// runs in a child that has given up root.
TEST(SoundResource, ReadsFilesThatCannotBeWritten) {
    TempFolder folder;
    const std::string sub = folder.Path("locked");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    const std::string path = sub + "/s";
    WriteSounds(path, {{128, SoundResource(StandardHeader(62, 2, 2))}});
    // The file and its sidecar are made read-only and the folder is made unwritable, so no open
    // that needs to write can succeed.
    chmod(path.c_str(), 0444);
    chmod(SidecarPathFor(path).c_str(), 0444);
    chmod(sub.c_str(), 0555);
    // The outer folder stays searchable so a process without root can reach the file.
    chmod(folder.Path("").c_str(), 0755);
    FSSpec spec;
    ASSERT_EQ(FSSpecFromPath(path, &spec), noErr);

    // The child gets the FSSpec made before the fork, so it needs no lookups of its own before it
    // reads.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The group goes first because a process that has given up root can no longer change it;
        // exit 3 marks a failure to drop privileges.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        CSoundResource sound(spec, 128);
        UInt8 note = 0;
        // _exit leaves at once, without running the test framework's exit handlers in the child;
        // status 0 means the note 62 was read.
        _exit(sound.GetMIDIPitch(&note) == noErr && note == 62 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The folder is writable again before the test ends, and before any check that may fail.
    chmod(sub.c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
