// File calls that carry Finder info and the resource fork in the sidecar.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/Files.h"
#include "tests/platform/carbon/FilesFixture.h"
#include "tests/platform/carbon/SpecialFiles.h"

namespace {

using FilesSidecars = CarbonFilesFixture;

// Fork(300, 7), for example, is 300 bytes that are each 7, so one comparison checks both the
// length and the content of a fork.
std::vector<UInt8> Fork(std::size_t size, UInt8 fill) { return std::vector<UInt8>(size, fill); }

}  // namespace

// Setting Finder info after the fork is written must rewrite only the info, leaving the 300-byte
// fork as it was; a second create of the same spec is refused with dupFNErr.
TEST_F(FilesSidecars, CreateWritesFinderInfoAndSetKeepsTheFork) {
    FSSpec spec = Spec("Piano");
    ASSERT_EQ(FSpCreate(&spec, FourCC("Drvu"), FourCC("DRIN"), 0), noErr);
    EXPECT_EQ(FSpCreate(&spec, FourCC("Drvu"), FourCC("DRIN"), 0), dupFNErr);
    FInfo info;
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    EXPECT_EQ(info.fdType, FourCC("DRIN"));
    EXPECT_EQ(info.fdCreator, FourCC("Drvu"));

    ASSERT_EQ(WriteResourceForkOf(PathOf("Piano"), Fork(300, 7)), noErr);
    info.fdType = FourCC("DRBN");
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
    std::vector<UInt8> fork;
    ASSERT_EQ(ReadResourceForkOf(PathOf("Piano"), fork), noErr);
    EXPECT_EQ(fork, Fork(300, 7));
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    EXPECT_EQ(info.fdType, FourCC("DRBN"));
}

TEST_F(FilesSidecars, TypeIsInferredFromTheDataForkWithoutFinderInfo) {
    const std::pair<std::vector<UInt8>, const char*> cases[] = {
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'}, "AIFF"},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'C'}, "AIFC"},
        {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "WAVE"},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'S', 'C', 'i', 'n'}, "SCin"},  // a SampleCell instrument
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'S', 'C', 'x', 'x'}, "????"},
        {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'S', 'C', 'i', 'n'}, "????"},
        {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'I', 'F', 'F'}, "????"},
        {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I'}, "????"},
        {{}, "????"},
    };
    for (const auto& [header, expected] : cases) {
        // Each case overwrites the same file and writes no sidecar, so only the data fork decides
        // the type.
        WriteBytes("sample", header);
        FSSpec spec = Spec("sample");
        FInfo info;
        ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
        // LoadBE32 turns the expected four characters into the value compared with fdType, so the
        // cases can be written as strings.
        EXPECT_EQ(info.fdType, endian::LoadBE32(expected)) << expected;
        EXPECT_EQ(info.fdCreator, kUnknownType);
    }
}

TEST_F(FilesSidecars, RenameDeleteAndExchangeCarryTheSidecar) {
    FSSpec a = Spec("a");
    FSSpec b = Spec("b");
    ASSERT_EQ(FSpCreate(&a, FourCC("Drvu"), FourCC("DRIN"), 0), noErr);
    ASSERT_EQ(WriteResourceForkOf(PathOf("a"), Fork(10, 1)), noErr);
    WriteBytes("b", {'b'});
    // The leftover "._c" holds five nines; after the rename, c must carry a's fork of ten ones,
    // not this stale one.
    WriteBytes("._c", Fork(5, 9));  // stale: no file "c"

    ASSERT_EQ(FSpRename(&a, "c"_p), noErr);
    EXPECT_FALSE(Exists("a"));
    EXPECT_FALSE(Exists("._a"));
    FSSpec c = Spec("c");
    std::vector<UInt8> fork;
    ASSERT_EQ(ReadResourceForkOf(PathOf("c"), fork), noErr);
    EXPECT_EQ(fork, Fork(10, 1));
    // Renaming onto a name that is already taken is refused with dupFNErr.
    EXPECT_EQ(FSpRename(&c, "b"_p), dupFNErr);

    // The exchange swaps both forks. c ends up with b's single byte and no sidecar, and b gets the
    // ten-byte fork that came from a.
    ASSERT_EQ(FSpExchangeFiles(&c, &b), noErr);
    EXPECT_EQ(ReadBytes("c"), (std::vector<UInt8>{'b'}));
    EXPECT_FALSE(Exists("._c"));
    ASSERT_EQ(ReadResourceForkOf(PathOf("b"), fork), noErr);
    EXPECT_EQ(fork, Fork(10, 1));

    ASSERT_EQ(FSpDelete(&b), noErr);
    EXPECT_FALSE(Exists("b"));
    EXPECT_FALSE(Exists("._b"));
    // A second delete of the same spec finds nothing and gives fnfErr.
    EXPECT_EQ(FSpDelete(&b), fnfErr);
}

// A sidecar already lying under the target name is removed by a rename. A create reads as an empty
// fork instead of the five stale bytes.
TEST_F(FilesSidecars, StaleSidecarDoesNotAttachToARenamedOrCreatedFile) {
    WriteBytes("plain", {1});
    WriteBytes("._fresh", Fork(5, 9));
    FSSpec plain = Spec("plain");
    ASSERT_EQ(FSpRename(&plain, "fresh"_p), noErr);
    EXPECT_FALSE(Exists("._fresh"));

    WriteBytes("._new", Fork(5, 9));
    FSSpec created = Spec("new");
    ASSERT_EQ(FSpCreate(&created, FourCC("Drvu"), FourCC("TEXT"), 0), noErr);
    std::vector<UInt8> fork;
    ASSERT_EQ(ReadResourceForkOf(PathOf("new"), fork), noErr);
    EXPECT_TRUE(fork.empty());
}

// While the data fork is open, delete is refused with fBsyErr but rename succeeds, and the
// reference number then resolves to the new path.
TEST_F(FilesSidecars, OpenFilesFollowRenamesAndCannotBeDeleted) {
    FSSpec spec = Spec("open");
    ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
    SInt16 refNum = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &refNum), noErr);
    EXPECT_EQ(FSpDelete(&spec), fBsyErr);
    ASSERT_EQ(FSpRename(&spec, "moved"_p), noErr);
    FSSpec current;
    ASSERT_EQ(GetFSSpecOfRefNum(refNum, &current), noErr);
    EXPECT_EQ(FSSpecToPath(current), PathOf("moved"));
    EXPECT_EQ(FSClose(refNum), noErr);
}

// A sidecar write that fails part-way (here: the file-size limit) leaves the
// old sidecar whole and no half-written file behind.
TEST_F(FilesSidecars, AFailedSidecarWriteKeepsTheOldOne) {
    // Only a resource fork is written here, so the folder gets "._doc" holding 100 threes but no
    // data fork "doc"; that is why the count below expects one entry.
    ASSERT_EQ(WriteResourceForkOf(PathOf("doc"), Fork(100, 3)), noErr);
    std::vector<UInt8> before = ReadBytes("._doc");

    OSErr err = noErr;
    {
        // The 100000-byte fork cannot fit under the 4096-byte limit set for this block, and the
        // layer reports that as dskFulErr.
        specialfiles::StFileSizeLimit diskFull(4096);
        ASSERT_TRUE(diskFull.Set());
        err = WriteResourceForkOf(PathOf("doc"), Fork(100000, 4));
    }

    EXPECT_EQ(err, dskFulErr);
    EXPECT_EQ(ReadBytes("._doc"), before);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);  // only the sidecar: the temporary file is gone
}

// A sidecar written without Finder info leaves the type blank, and a blank type falls back to the
// data fork's header.
TEST_F(FilesSidecars, BlankFinderInfoLetsTheHeaderDecide) {
    WriteBytes("loop", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'});
    ASSERT_EQ(WriteResourceForkOf(PathOf("loop"), Fork(40, 2)), noErr);  // no Finder info given
    FSSpec spec = Spec("loop");
    FInfo info;
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    EXPECT_EQ(info.fdType, FourCC("AIFF"));
}

// Inside a scope that keeps sidecar reads, a sidecar changed by anyone is
// read again: written through the layer, replaced by another file of the same
// size, grown in place, removed, or put there anew.
TEST_F(FilesSidecars, KeptSidecarReadsSeeEveryChange) {
    // After each change the fork is read twice, and both reads must show it. In the same-size
    // case, the length of the sidecar alone cannot reveal that it changed.
    FSSpec spec = Spec("Piano");
    ASSERT_EQ(FSpCreate(&spec, FourCC("Drvu"), FourCC("DRIN"), 0), noErr);
    ASSERT_EQ(WriteResourceForkOf(PathOf("Piano"), Fork(300, 1)), noErr);
    const std::string sidecar = SidecarPathFor(PathOf("Piano"));
    // The result is a whole AppleDouble image whose only content is the given resource fork.
    const auto sidecarOf = [&](const std::vector<UInt8>& fork) {
        AppleDoubleContents contents;
        contents.resourceFork = fork;
        return BuildAppleDouble(contents);
    };
    // Writing a separate file and renaming it over the sidecar puts a different file at the
    // sidecar's path, rather than new bytes into the old file.
    const auto replaceWith = [&](const std::vector<UInt8>& bytes) {
        WriteBytes("new sidecar", bytes);
        std::filesystem::rename(PathOf("new sidecar"), sidecar);
    };
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<UInt8> fork;
    } cases[] = {
        {"written through the layer", [&] { WriteResourceForkOf(PathOf("Piano"), Fork(300, 2)); }, Fork(300, 2)},
        {"replaced, same size", [&] { replaceWith(sidecarOf(Fork(300, 3))); }, Fork(300, 3)},
        {"grown in place", [&] { WriteBytes("._Piano", sidecarOf(Fork(400, 4))); }, Fork(400, 4)},
        {"removed", [&] { std::filesystem::remove(sidecar); }, {}},
        {"put there anew", [&] { replaceWith(sidecarOf(Fork(10, 5))); }, Fork(10, 5)},
    };
    // From here to the end of the test, sidecar reads may be kept. The removed case shows that a
    // missing sidecar reads as an empty fork with noErr.
    StSidecarReads keep;
    std::vector<UInt8> fork;
    ASSERT_EQ(ReadResourceForkOf(PathOf("Piano"), fork), noErr);
    EXPECT_EQ(fork, Fork(300, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // The second read could be served from what the first one kept, so it too must see the
        // change.
        for (int again = 0; again < 2; ++again) {
            ASSERT_EQ(ReadResourceForkOf(PathOf("Piano"), fork), noErr);
            EXPECT_EQ(fork, c.fork);
        }
    }
}
