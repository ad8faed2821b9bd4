// Names that are not regular files (named pipes, devices, sockets, folders)
// are refused by every File Manager call without being opened, a sidecar that
// is there but cannot be read still counts as a fork, and a file reached
// through a symbolic link keeps its sidecar beside its target.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/Resources.h"
#include "tests/platform/carbon/FilesFixture.h"
#include "tests/platform/carbon/SpecialFiles.h"

namespace {

using FilesSpecial = CarbonFilesFixture;
namespace fs = std::filesystem;

const std::vector<UInt8> kAiffHeader{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'};

// A socket bound at path (closed again: the name stays).
bool MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

// Each special name, asked for as a file every way the layer offers, gets
// notAFileErr (a folder: its own answers) at once: nothing waits for a writer
// or reads a device's endless bytes.
TEST_F(FilesSpecial, SpecialNamesAreNotFilesAndNothingWaits) {
    ASSERT_TRUE(specialfiles::MakeFifo(PathOf("pipe")));
    fs::create_symlink("/dev/zero", PathOf("device"));
    fs::create_symlink(PathOf("pipe"), PathOf("link to pipe"));
    ASSERT_TRUE(MakeSocket(PathOf("socket")));
    specialfiles::StFifoWatchdog watchdog({PathOf("pipe")});

    for (const char* name : {"pipe", "device", "link to pipe", "socket"}) {
        SCOPED_TRACE(name);
        FSSpec spec = Spec(name);
        for (SInt8 permission : {fsRdPerm, fsCurPerm, fsRdWrPerm}) {
            SInt16 refNum = 0;
            EXPECT_EQ(FSpOpenDF(&spec, permission, &refNum), notAFileErr);
            EXPECT_EQ(refNum, 0);
        }
        FInfo info;
        EXPECT_EQ(FSpGetFInfo(&spec, &info), notAFileErr);
        CatInfo catalog;
        EXPECT_EQ(PBGetCatInfo(&spec, &catalog), notAFileErr);
        EXPECT_EQ(FSpOpenResFile(&spec, fsRdPerm), -1);
    }
    FSSpec folderSpec = Spec("folder");
    fs::create_directory(PathOf("folder"));
    SInt16 refNum = 0;
    EXPECT_EQ(FSpOpenDF(&folderSpec, fsRdPerm, &refNum), notAFileErr);
    EXPECT_FALSE(watchdog.Tripped());
}

// A sidecar that is a pipe, or cut short, is no fork to read, but the catalog
// still reports one (so a document does not pass for one without resources);
// the data fork and its type stay readable.
TEST_F(FilesSpecial, AnUnreadableSidecarCountsAsAForkThatDoesNotOpen) {
    WriteBytes("sample", kAiffHeader);
    ASSERT_EQ(WriteResourceForkOf(PathOf("sample"), std::vector<UInt8>(300, 1)), noErr);
    const std::vector<UInt8> whole = ReadBytes("._sample");
    ASSERT_TRUE(specialfiles::MakeFifo(PathOf("._piped")));
    WriteBytes("piped", kAiffHeader);
    specialfiles::StFifoWatchdog watchdog({PathOf("._piped")});

    struct Case {
        const char* what;
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"a pipe", "piped", [] {}},
        {"cut in the fork", "sample", [&] { WriteBytes("._sample", std::vector<UInt8>(whole.begin(), whole.begin() + 100)); }},
        {"cut in the header", "sample", [&] { WriteBytes("._sample", std::vector<UInt8>(whole.begin(), whole.begin() + 10)); }},
        {"empty", "sample", [&] { WriteBytes("._sample", {}); }},
    };
    for (const Case& c : cases) {
        c.damage();
        SCOPED_TRACE(c.what);
        FSSpec spec = Spec(c.name);
        std::vector<UInt8> fork;
        EXPECT_EQ(ReadResourceForkOf(PathOf(c.name), fork), mapReadErr);
        CatInfo catalog;
        ASSERT_EQ(PBGetCatInfo(&spec, &catalog), noErr);
        EXPECT_NE(catalog.resourceForkLength, 0u);
        EXPECT_EQ(catalog.finderInfo.fdType, FourCC("AIFF"));
        EXPECT_EQ(FSpOpenResFile(&spec, fsRdPerm), -1);
        EXPECT_EQ(ResError(), mapReadErr);
    }
    EXPECT_FALSE(watchdog.Tripped());
}

// A file reached through a link: reads and writes of its sidecar happen beside
// the target, and the link's own folder gets no sidecar.
TEST_F(FilesSpecial, ALinkedFileKeepsItsSidecarBesideTheTarget) {
    fs::create_directory(PathOf("real"));
    WriteBytes("real/inst", {1, 2, 3});
    ASSERT_EQ(WriteResourceForkOf(PathOf("real/inst"), std::vector<UInt8>(40, 4)), noErr);
    fs::create_symlink("real/inst", PathOf("link"));

    std::vector<UInt8> fork;
    ASSERT_EQ(ReadResourceForkOf(PathOf("link"), fork), noErr);
    EXPECT_EQ(fork, std::vector<UInt8>(40, 4));
    ASSERT_EQ(WriteResourceForkOf(PathOf("link"), std::vector<UInt8>(50, 5)), noErr);
    ASSERT_EQ(ReadResourceForkOf(PathOf("real/inst"), fork), noErr);
    EXPECT_EQ(fork, std::vector<UInt8>(50, 5));
    EXPECT_FALSE(Exists("._link"));
    EXPECT_TRUE(fs::is_symlink(PathOf("link")));
}
