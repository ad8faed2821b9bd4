// Staged saves of both forks: a commit replaces both and leaves nothing
// behind; the clean-up before a save removes the work folders that savers
// that are gone left, never the work of a saver that still holds its lock,
// and never a file or folder only because of its name; a staged file that
// does not match the stamp beside the document is never moved into it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/StagedSave.h"
#include "tests/platform/carbon/FilesFixture.h"
#include "tests/support/ChildProcesses.h"

namespace {

using StagedSaves = CarbonFilesFixture;
namespace fs = std::filesystem;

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

TEST_F(StagedSaves, OnlyTheWorkOfGoneSaversGoesNeverAFileForItsName) {
    WriteBytes("doc", {7});
    // A saver at work in this process: its lock keeps its folder.
    StagedSave busy(Spec("doc"));
    FSSpec busyStaged;
    ASSERT_EQ(busy.Begin(&busyStaged), noErr);
    const std::string busyFolder = fs::path(FSSpecToPath(busyStaged)).parent_path().filename().string();

    // A saver that died with its new file half written.
    const std::set<std::string> beforeDeath = Names(folder);
    const pid_t saver = ::fork();
    if (saver == 0) {
        StagedSave save(Spec("doc"));
        FSSpec staged;
        if (save.Begin(&staged) != noErr || FSpCreate(&staged, FourCC("Drvu"), FourCC("DRIN"), 0) != noErr) ::_exit(1);
        ::_exit(0);  // no destructor runs: its work stays behind
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::set<std::string> left = Names(folder);
    for (const std::string& name : beforeDeath) left.erase(name);
    ASSERT_EQ(left.size(), 1u) << "the dead saver left no work folder";

    // Files and a folder that only carry the names of a save's work (from
    // imports, the user, or older builds), with no process behind them.
    const std::string gone = std::to_string(child::EndedProcessID());
    const std::vector<std::string> lookalikes = {".dorvu-save-" + gone, "._.dorvu-save-" + gone,
                                                 ".#._doc." + gone + ".7", ".dorvu-save-" + gone + "-3/kept"};
    fs::create_directory(PathOf(".dorvu-save-" + gone + "-3"));
    for (const std::string& name : lookalikes) WriteBytes(name, {5, 5});
    fs::create_directory(PathOf(".dorvu-save-" + gone + "-4"));  // empty: nothing in it to lose

    StagedSave save(Spec("doc"));
    FSSpec staged;
    ASSERT_EQ(save.Begin(&staged), noErr);
    const std::string own = fs::path(FSSpecToPath(staged)).parent_path().filename().string();
    EXPECT_EQ(Names(folder), (std::set<std::string>{"doc", busyFolder, own, lookalikes[0], lookalikes[1], lookalikes[2],
                                                    ".dorvu-save-" + gone + "-3"}));
    for (const std::string& name : lookalikes) EXPECT_EQ(ReadBytes(name), (std::vector<UInt8>{5, 5})) << name;
}

TEST_F(StagedSaves, AStagedFileThatDoesNotMatchTheStampIsNeverMovedIn) {
    WriteBytes("doc", {1, 2, 3});
    std::string staging;
    {
        StagedSave save(Spec("doc"));
        FSSpec staged;
        ASSERT_EQ(save.Begin(&staged), noErr);
        staging = fs::path(FSSpecToPath(staged)).parent_path().string();
        WriteStaged(staged, {9, 9}, std::vector<UInt8>(70, 2));
        ASSERT_EQ(save.Commit(), noErr);
    }
    // The sidecar's stamp names a staging folder that holds other bytes
    // under the document's name, and the data fork was replaced too.
    WriteBytes("doc", {4, 4, 4});
    fs::create_directory(staging);
    std::ofstream(staging + "/doc", std::ios::binary) << "foreign";
    EXPECT_EQ(FinishInterruptedSave(Spec("doc")), forkPairErr);
    EXPECT_EQ(ReadBytes("doc"), (std::vector<UInt8>{4, 4, 4}));
    EXPECT_TRUE(fs::exists(staging + "/doc"));
}
