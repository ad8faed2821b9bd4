// Catalog information, folder listings, volumes and the standard folders.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Files.h"
#include "tests/platform/carbon/FilesFixture.h"

using FilesCatalog = CarbonFilesFixture;

TEST_F(FilesCatalog, ListingsHideSidecarsAndDotFiles) {
    WriteBytes("b-sample", {1});
    // An empty sidecar, a dot file and a 64-byte name. None of them may take an index in the
    // listing.
    WriteBytes("._b-sample", {});
    WriteBytes(".hidden", {});
    WriteBytes(std::string(64, 'n'), {});  // a name no spec can hold
    FSSpec sub = Spec("a-folder");
    SInt32 subID = 0;
    ASSERT_EQ(FSpDirCreate(&sub, 0, &subID), noErr);
    // The new folder's ID maps back to its path.
    EXPECT_EQ(PathForDirID(subID), PathOf("a-folder"));

    FSSpec spec;
    bool isFolder = false;
    // Indexes start at 1. The two visible entries take 1 and 2, and index 3 is past the end,
    // reported as fnfErr.
    ASSERT_EQ(GetIndexedFolderEntry(dirID, 1, &spec, &isFolder), noErr);
    EXPECT_EQ(FSSpecToPath(spec), PathOf("a-folder"));
    EXPECT_TRUE(isFolder);
    ASSERT_EQ(GetIndexedFolderEntry(dirID, 2, &spec, &isFolder), noErr);
    EXPECT_EQ(FSSpecToPath(spec), PathOf("b-sample"));
    EXPECT_FALSE(isFolder);
    EXPECT_EQ(GetIndexedFolderEntry(dirID, 3, &spec, &isFolder), fnfErr);
}

TEST_F(FilesCatalog, CatalogInfoGivesForkLengthsAndFolderIDs) {
    FSSpec file = Spec("inst");
    ASSERT_EQ(FSpCreate(&file, FourCC("Drvu"), FourCC("DRIN"), 0), noErr);
    // The resource fork goes to the sidecar, so its length is read from there, while the data fork
    // is the file itself.
    ASSERT_EQ(WriteResourceForkOf(PathOf("inst"), std::vector<UInt8>(123, 0)), noErr);
    WriteBytes("inst", {1, 2, 3, 4, 5});
    CatInfo info;
    ASSERT_EQ(PBGetCatInfo(&file, &info), noErr);
    EXPECT_FALSE(info.isFolder);
    EXPECT_EQ(info.dataForkLength, 5u);
    EXPECT_EQ(info.resourceForkLength, 123u);
    EXPECT_EQ(info.finderInfo.fdType, FourCC("DRIN"));
    EXPECT_EQ(info.parID, dirID);

    FSSpec folderSpec;
    // For a folder, dirID is the folder's own ID, which is the fixture's dirID here.
    ASSERT_EQ(FSSpecFromPath(folder, &folderSpec), noErr);
    ASSERT_EQ(PBGetCatInfo(&folderSpec, &info), noErr);
    EXPECT_TRUE(info.isFolder);
    EXPECT_EQ(info.dirID, dirID);
}

TEST_F(FilesCatalog, WorkingFolderAndPlainNames) {
    SInt16 vRefNum = 0;
    SInt32 saved = 0;
    // Keeps the current working folder so it can be restored at the end.
    ASSERT_EQ(HGetVol(nullptr, &vRefNum, &saved), noErr);
    ASSERT_EQ(HSetVol(nullptr, vRefNum, dirID), noErr);
    WriteBytes("here", {});
    FSSpec spec;
    // A directory ID of 0 makes the plain name resolve against the working folder set just above.
    EXPECT_EQ(FSMakeFSSpec(vRefNum, 0, "here"_p, &spec), noErr);
    EXPECT_EQ(FSSpecToPath(spec), PathOf("here"));
    EXPECT_EQ(HSetVol(nullptr, vRefNum, saved), noErr);
    // An unknown directory ID is refused with dirNFErr.
    EXPECT_EQ(HSetVol(nullptr, vRefNum, 123456789), dirNFErr);
}

TEST_F(FilesCatalog, PreferencesFolderFollowsXdgConfigHome) {
    // Both variables are saved first so the process environment can be restored for later tests.
    const char* old = getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    std::string config = PathOf("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    SInt16 vRefNum = 0;
    SInt32 prefsID = 0;
    // kDontCreateFolder reports fnfErr while the folder is missing.
    EXPECT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &prefsID), fnfErr);
    ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &prefsID), noErr);
    EXPECT_EQ(PathForDirID(prefsID), config);
    // A relative XDG_CONFIG_HOME is ignored, and the folder falls back to HOME/.config.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    setenv("HOME", folder.c_str(), 1);
    ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &prefsID), noErr);
    EXPECT_EQ(PathForDirID(prefsID), PathOf(".config"));
    setenv("HOME", savedHome.c_str(), 1);
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FilesCatalog, UnwritableFolderCountsAsLocked) {
    HVolumeInfo info;
    ASSERT_EQ(PBHGetVInfo(kLocalVolumeRefNum, dirID, &info), noErr);
    // The writable fixture folder starts with neither lock bit set.
    EXPECT_EQ(info.attributes & (kVolumeHardwareLockBit | kVolumeSoftwareLockBit), 0);
    FSSpec spec = Spec("doc");
    EXPECT_FALSE(IsVolumeLocked(spec));
    // Root bypasses file permissions, so the locked half would not hold; the test below covers
    // that case.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    // Removing write permission makes the folder count as software-locked, and creating a file
    // inside it fails with permErr.
    chmod(folder.c_str(), 0555);
    ASSERT_EQ(PBHGetVInfo(kLocalVolumeRefNum, dirID, &info), noErr);
    EXPECT_NE(info.attributes & kVolumeSoftwareLockBit, 0);
    EXPECT_TRUE(IsVolumeLocked(spec));
    EXPECT_EQ(FSpCreate(&spec, 0, 0, 0), permErr);
    chmod(folder.c_str(), 0755);
}

// The same as a user without rights, so that it also runs where the tests run
// as the superuser (as on a fresh CI machine): a child process gives up root.
TEST_F(FilesCatalog, UnwritableFolderCountsAsLockedForAnOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "covered by UnwritableFolderCountsAsLocked";
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    FSSpec spec = Spec("doc");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped before the user, because after setuid to a non-root user setgid can
        // no longer succeed. Exit code 100 reports that this step failed.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        HVolumeInfo info;
        int failures = 0;
        // Each failed check sets its own bit in the exit status, which the parent decodes in its
        // message.
        if (PBHGetVInfo(kLocalVolumeRefNum, dirID, &info) != noErr) failures |= 1;
        if ((info.attributes & kVolumeSoftwareLockBit) == 0) failures |= 2;
        if (!IsVolumeLocked(spec)) failures |= 4;
        if (FSpCreate(&spec, 0, 0, 0) != permErr) failures |= 8;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Permissions are restored before any assertion can return, so the fixture can still remove
    // the folder.
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 1 volume info, 2 lock bit, 4 IsVolumeLocked, 8 create; 100 setuid";
}

TEST_F(FilesCatalog, RenamedFoldersKeepTheirIDsAndOpenFilesInside) {
    FSSpec outer = Spec("outer");
    SInt32 outerID = 0, innerID = 0;
    ASSERT_EQ(FSpDirCreate(&outer, 0, &outerID), noErr);
    FSSpec inner;
    ASSERT_EQ(FSSpecFromPath(PathOf("outer/inner"), &inner), noErr);
    ASSERT_EQ(FSpDirCreate(&inner, 0, &innerID), noErr);
    FSSpec file;
    ASSERT_EQ(FSSpecFromPath(PathOf("outer/inner/take"), &file), noErr);
    ASSERT_EQ(FSpCreate(&file, 0, 0, 0), noErr);
    SInt16 refNum = 0;
    ASSERT_EQ(FSpOpenDF(&file, fsRdPerm, &refNum), noErr);

    // After the rename, both folder IDs map to the new paths.
    ASSERT_EQ(FSpRename(&outer, "renamed"_p), noErr);
    EXPECT_EQ(PathForDirID(outerID), PathOf("renamed"));
    EXPECT_EQ(PathForDirID(innerID), PathOf("renamed/inner"));
    FSSpec current;
    // An open file reports its current location, not the one it was opened at.
    ASSERT_EQ(GetFSSpecOfRefNum(refNum, &current), noErr);
    EXPECT_EQ(FSSpecToPath(current), PathOf("renamed/inner/take"));
    EXPECT_EQ(FSClose(refNum), noErr);
}
