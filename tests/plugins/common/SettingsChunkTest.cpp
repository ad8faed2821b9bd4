// The settings chunk byte for byte, versions, truncation, lying sizes, clamping,
// moved files and the host's bytes left untouched.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/windows/CError.h"
#include "platform/carbon/MacMemory.h"
#include "platform/host/headless/HeadlessHost.h"
#include "plugins/common/SettingsChunk.h"
#include "tests/platform/carbon/FilesFixture.h"

namespace {

// Copies the handle's bytes out and disposes of the handle. A null handle gives an empty vector,
// which callers check before indexing.
std::vector<UInt8> Write(std::vector<DorvuVSTProgram> programs, const SettingsChunkTexts& texts) {
    Handle h = WriteSettingsChunk(programs.data(), programs.size(), texts);
    if (h == nullptr) return {};
    std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return bytes;
}

// The 30-byte record of a default program. Byte 0 is zero for no file, bytes 1–2 hold headroom
// step 0 and bytes 3–4 voice limit 16, both big-endian. Bytes 5–28 hold the name "Init",
// zero-filled, and byte 29 the stream flag 0.
std::vector<UInt8> DefaultRecordBytes() {
    std::vector<UInt8> record = {0x00, 0x00, 0x00, 0x00, 0x10, 'I', 'n', 'i', 't'};
    record.resize(30, 0);
    return record;
}

// Compares every record field, the whole name field including the bytes past its zero, and the
// FSSpec byte for byte.
bool SameProgram(const DorvuVSTProgram& a, const DorvuVSTProgram& b) {
    return a.headroomStep == b.headroomStep && a.maxVoices == b.maxVoices && a.streamFlag == b.streamFlag &&
           std::memcmp(a.programName, b.programName, kProgramNameSize) == 0 &&
           std::memcmp(&a.fileSpec, &b.fileSpec, sizeof(FSSpec)) == 0;
}

FSSpec gSearchAnswer;
int gSearches = 0;
// Plays the user's search for a missing file: it counts each call and answers with gSearchAnswer.
// SetUp resets both, so every test starts at zero searches and an empty answer.
void ScriptedSearch(AliasHandle, FSSpec& found) {
    ++gSearches;
    found = gSearchAnswer;
}

class SettingsChunk : public CarbonFilesFixture {
protected:
    void SetUp() override {
        CarbonFilesFixture::SetUp();
        CError::DontUseCustomError();
        gSearches = 0;
        gSearchAnswer = FSSpec{};
    }
    // Writes a three-byte file so the spec names something that exists and an alias can be made
    // for it.
    FSSpec MakeFile(const std::string& name) {
        WriteBytes(name, {1, 2, 3});
        return Spec(name);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& a : host.Alerts()) out.push_back(a.message);
        return out;
    }
    PP::HeadlessHost host;
};

// One version byte plus one 30-byte record per program: 1 + 30 = 31 for the single AU program, and
// 1 + 32 × 30 = 961 for the 32 VST programs.
TEST_F(SettingsChunk, NewAudioUnitChunkIs31BytesAndVstChunk961) {
    std::vector<UInt8> expected = {0x02};
    std::vector<UInt8> record = DefaultRecordBytes();
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(Write({DorvuVSTProgram()}, kAUSettingsTexts), expected);

    std::vector<UInt8> vst = Write(std::vector<DorvuVSTProgram>(32), kVSTSettingsTexts);
    ASSERT_EQ(vst.size(), 961u);
    EXPECT_EQ(vst[0], 2);
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_TRUE(std::equal(record.begin(), record.end(), vst.begin() + 1 + 30 * i)) << "record " << i;
}

TEST_F(SettingsChunk, RecordsWithFilesRoundTrip) {
    std::vector<DorvuVSTProgram> programs(3);
    programs[0].fileSpec = MakeFile("Piano.drin");
    programs[0].headroomStep = 3;
    programs[0].maxVoices = 40;
    programs[0].streamFlag = 1;
    programs[0].SetName("Grand");
    programs[2].fileSpec = MakeFile("Strings bank");
    std::vector<UInt8> bytes = Write(programs, kVSTSettingsTexts);
    // With a file, the record's first byte (chunk byte 1) equals the file name's length; without a
    // file it is zero.
    EXPECT_EQ(bytes[1], programs[0].fileSpec.name[0]);

    std::vector<DorvuVSTProgram> read(3);
    EXPECT_EQ(ReadSettingsChunk(bytes.data(), SInt32(bytes.size()), read.data(), 3, kVSTSettingsTexts, nullptr),
              SInt32(bytes.size()));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameProgram(read[i], programs[i])) << i;
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingsChunk, VersionOneKeepsTheStreamFlag) {
    // A version-1 record is 29 bytes with no stream-flag byte: file byte 0, headroom 0x0002,
    // voices 0x0020 = 32, then a 24-byte name. The flag set before reading must survive.
    std::vector<UInt8> chunk = {0x01, 0x00, 0x00, 0x02, 0x00, 0x20, 'O', 'l', 'd'};
    chunk.resize(1 + 29, 0);
    DorvuVSTProgram program;
    program.streamFlag = 1;
    EXPECT_EQ(ReadSettingsChunk(chunk.data(), SInt32(chunk.size()), &program, 1, kAUSettingsTexts, nullptr), 30);
    EXPECT_EQ(program.headroomStep, 2);
    EXPECT_EQ(program.maxVoices, 32);
    EXPECT_STREQ(program.programName, "Old");
    EXPECT_EQ(program.streamFlag, 1);
}

TEST_F(SettingsChunk, LaterVersionsAreRefusedAndChangeNothing) {
    struct Case {
        UInt8 version;
        const SettingsChunkTexts* texts;
        const char* message;
    };
    const Case cases[] = {
        {3, &kAUSettingsTexts, "The Dorvu AU settings were created with a later version of Dorvu AU"},
        {0, &kVSTSettingsTexts, "The Dorvu VST settings were created with a later version of Dorvu VST"},
        {255, &kAUSettingsTexts, "The Dorvu AU settings were created with a later version of Dorvu AU"},
    };
    for (const Case& c : cases) {
        host.ClearRecords();
        std::vector<UInt8> chunk = Write({DorvuVSTProgram()}, kAUSettingsTexts);
        // Versions 3, 0 and 255 are all refused. Each must return 0, leave the program at its
        // defaults and raise exactly one alert naming the plug-in of the texts passed.
        chunk[0] = c.version;
        chunk[4] = 0x30;  // a voice limit that must not arrive
        DorvuVSTProgram program;
        EXPECT_EQ(ReadSettingsChunk(chunk.data(), SInt32(chunk.size()), &program, 1, *c.texts, nullptr), 0);
        EXPECT_TRUE(SameProgram(program, DorvuVSTProgram()));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    }
}

TEST_F(SettingsChunk, NoDataChangesNothing) {
    DorvuVSTProgram program;
    UInt8 byte = 2;
    // A null pointer with a non-zero size and a real pointer with size 0 both count as no data: 0
    // bytes used and no alert.
    EXPECT_EQ(ReadSettingsChunk(nullptr, 31, &program, 1, kAUSettingsTexts, nullptr), 0);
    EXPECT_EQ(ReadSettingsChunk(&byte, 0, &program, 1, kAUSettingsTexts, nullptr), 0);
    EXPECT_TRUE(Messages().empty());
}

// Every prefix of a chunk with a file sets exactly the fields it wholly holds.
TEST_F(SettingsChunk, TruncationAtEveryOffset) {
    DorvuVSTProgram saved;
    saved.fileSpec = MakeFile("Kit");
    saved.headroomStep = 2;
    saved.maxVoices = 8;
    saved.streamFlag = 1;
    saved.SetName("Drums");
    std::vector<UInt8> bytes = Write({saved}, kAUSettingsTexts);
    // The alias starts at chunk offset 2 and its header gives its size, so aliasEnd is where the
    // headroom field begins. The rest is 2 + 2 + 24 + 1 = 29 bytes.
    std::size_t aliasEnd = 2 + GetAliasSizeFromPtr(bytes.data() + 2);
    ASSERT_EQ(bytes.size(), aliasEnd + 29);

    // For every n from 1 to the full size, a field takes the saved value only once its last byte
    // is inside the prefix. Otherwise it keeps the default: headroom 0, voices 16, name "Init",
    // flag 0.
    for (std::size_t n = 1; n <= bytes.size(); ++n) {
        std::vector<UInt8> prefix(bytes.begin(), bytes.begin() + SInt32(n));
        DorvuVSTProgram read;
        SInt32 used = ReadSettingsChunk(prefix.data(), SInt32(n), &read, 1, kAUSettingsTexts, nullptr);
        EXPECT_LE(used, SInt32(n));
        EXPECT_EQ(read.HasFile(), n >= aliasEnd) << n;
        EXPECT_EQ(read.headroomStep, n >= aliasEnd + 2 ? 2 : 0) << n;
        EXPECT_EQ(read.maxVoices, n >= aliasEnd + 4 ? 8 : 16) << n;
        EXPECT_STREQ(read.programName, n >= aliasEnd + 28 ? "Drums" : "Init") << n;
        EXPECT_EQ(read.streamFlag, n >= aliasEnd + 29 ? 1 : 0) << n;
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingsChunk, AliasSizeLargerThanTheBytesStopsReadingAndKeepsTheFile) {
    DorvuVSTProgram saved;
    saved.fileSpec = MakeFile("Kit");
    std::vector<UInt8> bytes = Write({saved}, kAUSettingsTexts);
    // The alias's size field sits at alias bytes 4–5, big-endian. Each lie either points past the
    // chunk's end or is too short to reach that field. Reading then stops after 2 bytes, leaving
    // the earlier file and voice limit in place.
    for (UInt16 lie : {UInt16(bytes.size()), UInt16(0xFFFF), UInt16(3)}) {
        std::vector<UInt8> lying = bytes;
        lying[2 + 4] = UInt8(lie >> 8);
        lying[2 + 5] = UInt8(lie);
        DorvuVSTProgram read;
        read.fileSpec = MakeFile("Before");
        read.maxVoices = 5;
        EXPECT_EQ(ReadSettingsChunk(lying.data(), SInt32(lying.size()), &read, 1, kAUSettingsTexts, nullptr), 2);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(read.fileSpec.name + 1), read.fileSpec.name[0]), "Before");
        EXPECT_EQ(read.maxVoices, 5);
    }
}

TEST_F(SettingsChunk, ValuesAreClampedToWhatTheEngineTakes) {
    struct Case {
        UInt16 headroom, voices;
        UInt8 flag;
        const SettingsChunkTexts* texts;
        SInt16 wantHeadroom, wantVoices;
    };
    // Headroom 9 clamps to the limit that goes with the texts: 4 for AU, 5 for VST. Voices clamp
    // to 1..64, and any non-zero flag becomes 1. 0xFFFF lands on the low ends (0 headroom, 1
    // voice), so it is taken as negative, not as 65535.
    const Case cases[] = {
        {9, 0, 7, &kAUSettingsTexts, 4, 1},
        {9, 200, 2, &kVSTSettingsTexts, 5, 64},
        {0xFFFF, 0xFFFF, 1, &kAUSettingsTexts, 0, 1},
    };
    for (const Case& c : cases) {
        // A version-2 chunk with no file: big-endian headroom and voices, a 24-byte name of 'x'
        // with no zero, then the flag byte, 31 bytes in all.
        std::vector<UInt8> chunk = {2, 0, UInt8(c.headroom >> 8), UInt8(c.headroom), UInt8(c.voices >> 8),
                                    UInt8(c.voices)};
        chunk.resize(30, 'x');  // a name without a terminating zero
        chunk.push_back(c.flag);
        DorvuVSTProgram read;
        EXPECT_EQ(ReadSettingsChunk(chunk.data(), SInt32(chunk.size()), &read, 1, *c.texts, nullptr), 31);
        EXPECT_EQ(read.headroomStep, c.wantHeadroom);
        EXPECT_EQ(read.maxVoices, c.wantVoices);
        EXPECT_EQ(read.streamFlag, 1);
        EXPECT_EQ(std::string(read.programName), std::string(23, 'x'));
    }
}

TEST_F(SettingsChunk, AnAliasThatCannotBeMadeLosesOnlyItsOwnFile) {
    std::vector<DorvuVSTProgram> programs(2);
    programs[0].fileSpec.parID = 0x7FFF1234;  // a folder nobody registered
    programs[0].fileSpec.name[0] = 3;
    std::memcpy(programs[0].fileSpec.name + 1, "Nix", 3);
    programs[0].maxVoices = 9;
    programs[1].fileSpec = MakeFile("Kept");
    // Writing still succeeds with one alert. The program whose alias fails is written as having no
    // file but keeps its other fields, and the next program is untouched.
    std::vector<UInt8> bytes = Write(programs, kVSTSettingsTexts);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error creating alias for saving Dorvu VST settings."});
    EXPECT_EQ(bytes[1], 0);  // written without a file

    std::vector<DorvuVSTProgram> read(2);
    ReadSettingsChunk(bytes.data(), SInt32(bytes.size()), read.data(), 2, kVSTSettingsTexts, nullptr);
    EXPECT_FALSE(read[0].HasFile());
    EXPECT_EQ(read[0].maxVoices, 9);
    EXPECT_TRUE(SameProgram(read[1], programs[1]));
}

TEST_F(SettingsChunk, AMissingFileGoesToTheSearchAndABrokenAliasIsReported) {
    DorvuVSTProgram saved;
    saved.fileSpec = MakeFile("Moved");
    std::vector<UInt8> bytes = Write({saved}, kAUSettingsTexts);
    // Moving the file away is what sends the read to the search function, exactly once.
    std::filesystem::rename(PathOf("Moved"), PathOf("Elsewhere"));
    std::filesystem::remove(PathOf("Moved"));

    gSearchAnswer = Spec("Elsewhere");
    DorvuVSTProgram read;
    ReadSettingsChunk(bytes.data(), SInt32(bytes.size()), &read, 1, kAUSettingsTexts, ScriptedSearch);
    EXPECT_EQ(gSearches, 1);
    EXPECT_EQ(std::memcmp(&read.fileSpec, &gSearchAnswer, sizeof(FSSpec)), 0);

    // The user finds nothing: no file to play, but the record keeps the
    // chunk's reference and writes it again byte for byte, also over a file
    // it had before.
    gSearchAnswer = FSSpec{};
    DorvuVSTProgram kept;
    kept.SetFile(Spec("Elsewhere"));
    // kept starts out with a file. A search that finds nothing must still clear it and hold the
    // chunk's alias as a missing reference.
    ReadSettingsChunk(bytes.data(), SInt32(bytes.size()), &kept, 1, kAUSettingsTexts, ScriptedSearch);
    EXPECT_FALSE(kept.HasFile());
    EXPECT_TRUE(kept.HasMissingFile());
    Str63 name;
    kept.ReferencedName(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Moved");
    EXPECT_EQ(Write({kept}, kAUSettingsTexts), bytes);
    EXPECT_TRUE(Messages().empty());

    std::vector<UInt8> broken = bytes;
    // Overwrites the alias body from its byte 8 to its stated end but leaves the header and its
    // size intact. The reader therefore still knows the record's extent and uses the whole chunk.
    std::fill(broken.begin() + 2 + 8, broken.begin() + 2 + GetAliasSizeFromPtr(bytes.data() + 2), 0xEE);
    DorvuVSTProgram other;
    host.ClearRecords();
    EXPECT_EQ(ReadSettingsChunk(broken.data(), SInt32(broken.size()), &other, 1, kAUSettingsTexts, ScriptedSearch),
              SInt32(broken.size()));
    EXPECT_FALSE(other.HasFile());
    EXPECT_EQ(Write({other}, kAUSettingsTexts), broken);  // a damaged reference is not lost either
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error locating Dorvu instrument. Please reselect the Dorvu "
                                                   "instrument in the Dorvu AU window."});
}

// Reads a two-record chunk from a page made read-only while asking for 32 programs. The read must
// stop at the chunk's end and return its size without writing into the host's bytes.
TEST_F(SettingsChunk, TheHostsBytesAreOnlyRead) {
    DorvuVSTProgram saved;
    saved.fileSpec = MakeFile("Kit");
    std::vector<UInt8> bytes = Write({saved, saved}, kVSTSettingsTexts);
    long page = sysconf(_SC_PAGESIZE);
    void* mem = mmap(nullptr, std::size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    ASSERT_LE(bytes.size(), std::size_t(page));
    std::memcpy(mem, bytes.data(), bytes.size());
    ASSERT_EQ(mprotect(mem, std::size_t(page), PROT_READ), 0);  // a write would fault
    std::vector<DorvuVSTProgram> read(32);
    EXPECT_EQ(ReadSettingsChunk(mem, SInt32(bytes.size()), read.data(), 32, kVSTSettingsTexts, nullptr),
              SInt32(bytes.size()));
    EXPECT_EQ(std::memcmp(mem, bytes.data(), bytes.size()), 0);
    munmap(mem, std::size_t(page));
}

}  // namespace
