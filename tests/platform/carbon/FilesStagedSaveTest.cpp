// Staged saves of both forks: a commit replaces both and leaves nothing
// behind; the clean-up before a save removes what savers that are gone left
// (this build's staging folders and sidecar temps, an older build's save
// files) and never the work of a saver that still holds its lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/StagedSave.h"
#include "tests/platform/carbon/FilesFixture.h"

namespace {

using StagedSaves = CarbonFilesFixture;
namespace fs = std::filesystem;

// The process ID of a process that has ended.
pid_t GoneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Writes the staged file's forks as a document's save does.
void WriteStaged(const FSSpec& staged, const std::vector<UInt8>& data, const std::vector<UInt8>& fork) {
    ASSERT_EQ(FSpCreate(&staged, FourCC("Drvu"), FourCC("DRIN"), 0), noErr);
    ASSERT_EQ(WriteResourceForkOf(FSSpecToPath(staged), fork), noErr);
    SInt16 ref = 0;
    ASSERT_EQ(FSpOpenDF(&staged, fsRdWrPerm, &ref), noErr);
    SInt32 count = SInt32(data.size());
    ASSERT_EQ(FSWrite(ref, &count, data.data()), noErr);
    FSClose(ref);
}

}  // namespace

TEST_F(StagedSaves, CommitReplacesBothForksAndLeavesNothingBehind) {
    WriteBytes("doc", {1, 2, 3});
    ASSERT_EQ(WriteResourceForkOf(PathOf("doc"), std::vector<UInt8>(50, 1)), noErr);
    {
        StagedSave save(Spec("doc"));
        FSSpec staged;
        ASSERT_EQ(save.Begin(&staged), noErr);
        WriteStaged(staged, {9, 9}, std::vector<UInt8>(70, 2));
        ASSERT_EQ(save.Commit(), noErr);
    }
    EXPECT_EQ(ReadBytes("doc"), (std::vector<UInt8>{9, 9}));
    std::vector<UInt8> fork;
    ASSERT_EQ(ReadResourceForkOf(PathOf("doc"), fork), noErr);
    EXPECT_EQ(fork, std::vector<UInt8>(70, 2));
    EXPECT_EQ(Names(folder), (std::set<std::string>{"doc", "._doc"}));
    EXPECT_EQ(FinishInterruptedSave(Spec("doc")), noErr);

    // Another data fork beside the stamped sidecar, with nothing staged: refused.
    WriteBytes("doc", {9, 9, 9});
    EXPECT_EQ(FinishInterruptedSave(Spec("doc")), forkPairErr);
    // Any other change of the sidecar drops the stamp: the pair is not judged.
    ASSERT_EQ(WriteResourceForkOf(PathOf("doc"), std::vector<UInt8>(70, 3)), noErr);
    EXPECT_EQ(FinishInterruptedSave(Spec("doc")), noErr);
}

TEST_F(StagedSaves, LeftoversOfGoneSaversGoAndALockedSaveStays) {
    const std::string gone = std::to_string(GoneProcess());
    fs::create_directory(PathOf(".dorvu-save-" + gone + "-0"));
    WriteBytes(".dorvu-save-" + gone + "-0/doc", {1});
    WriteBytes(".dorvu-save-" + gone + "-0/._doc", {2});
    WriteBytes(".dorvu-save-" + gone, {3});     // an older build's save file
    WriteBytes("._.dorvu-save-" + gone, {4});   // and its sidecar
    WriteBytes(".#._doc." + gone + ".7", {5});  // a sidecar being replaced
    // A saver at work in this process: its lock keeps its staging folder.
    const std::string busy = ".dorvu-save-" + gone + "-1";
    fs::create_directory(PathOf(busy));
    WriteBytes(busy + "/doc", {6});
    const int lock = ::open(PathOf(busy).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    WriteBytes("doc", {7});

    StagedSave save(Spec("doc"));
    FSSpec staged;
    ASSERT_EQ(save.Begin(&staged), noErr);
    const std::string own = FSSpecToPath(staged);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"doc", busy, fs::path(own).parent_path().filename().string()}));
    ::close(lock);
}
