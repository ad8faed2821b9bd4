// Resource helpers and file helpers of the utility library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "AlertsScriptedHost.h"
#include "foundation/utilities/UtilityLibrary.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "tests/platform/carbon/FilesFixture.h"

namespace {

constexpr ResType kType = FourCC("TEST");

// Builds a std::string from a Pascal string: p[0] holds the length and the bytes follow from p +
// 1, so "Named" is stored as 5 then N, a, m, e, d.
std::string Text(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class UtilityFiles : public CarbonFilesFixture {
protected:
    // Creates a resource file of that name in the fixture's folder, then opens it read-write and
    // returns its reference number for the helpers under test.
    SInt16 OpenForkFile(const std::string& name) {
        FSSpec spec = Spec(name);
        FSpCreateResFile(&spec, 0, 0, 0);
        return FSpOpenResFile(&spec, fsRdWrPerm);
    }

    testhost::ScriptedHost host;
};

// The expected codes are 7 for a ref of -1 and for null data, 0 for a write, and resFNotFound for
// an unknown ref. After each call the file made current before the calls must still be current.
TEST_F(UtilityFiles, AddResourceToFileWritesThroughAndRestoresTheCurrentFile) {
    SInt16 other = OpenForkFile("other");
    SInt16 ref = OpenForkFile("doc");
    // Making the other file current first shows that the helper puts the current file back, rather
    // than leaving ref current.
    UseResFile(other);
    EXPECT_EQ(AddResourceToFile(kType, 128, "Named"_p, "0123456789", 10, -1), 7);
    EXPECT_EQ(AddResourceToFile(kType, 128, "Named"_p, nullptr, 10, ref), 7);
    EXPECT_EQ(AddResourceToFile(kType, 128, "Named"_p, "0123456789", 10, ref), 0);
    EXPECT_EQ(CurResFile(), other);
    // A second write with the same type and ID replaces the data. The stored name stays "Named",
    // as the GetResInfo check below expects, and the data becomes "abc".
    EXPECT_EQ(AddResourceToFile(kType, 128, "Ignored"_p, "abc", 3, ref), 0);  // replaced, name kept
    EXPECT_EQ(AddResourceToFile(kType, 1, nullptr, "x", 1, 4321), resFNotFound);
    EXPECT_EQ(CurResFile(), other);

    // On disk already: another open of the sidecar's fork sees it.
    std::vector<UInt8> fork;
    // The fork is read straight from disk while ref is still open. Finding the resource there
    // shows it was written out, not only held in memory.
    ASSERT_EQ(ReadResourceForkOf(folder + "/doc", fork), noErr);
    EXPECT_TRUE(ValidateResourceFork(fork.data(), fork.size()));
    UseResFile(ref);
    Handle h = Get1Resource(kType, 128);
    Str255 name{};
    GetResInfo(h, nullptr, nullptr, name);
    EXPECT_EQ(Text(name), "Named");
    EXPECT_EQ(std::string(*h, *h + GetHandleSize(h)), "abc");
    CloseResFile(ref);
    CloseResFile(other);
}

// The read helpers return 0 on success, 1 for a missing ID and 2 for a bad ref.
// ReadResourceFromFile and ReadResourceToPtr also reset their out-parameter when the resource is
// missing.
TEST_F(UtilityFiles, ReadingHelpers) {
    SInt16 other = OpenForkFile("other");
    SInt16 ref = OpenForkFile("doc");
    ASSERT_EQ(AddResourceToFile(kType, 5, nullptr, "0123456789", 10, ref), 0);
    UseResFile(other);

    char four[4];
    SInt32 sizeRead = -1;
    // The buffer holds 4 bytes of a 10-byte resource, so only "0123" is copied and sizeRead
    // reports 4, not 10.
    EXPECT_EQ(ReadResourceFromFile(kType, 5, four, 4, ref, &sizeRead), 0);
    EXPECT_EQ(sizeRead, 4);
    EXPECT_EQ(std::string(four, 4), "0123");
    EXPECT_EQ(ReadResourceFromFile(kType, 6, four, 4, ref, &sizeRead), 1);
    EXPECT_EQ(sizeRead, 0);
    EXPECT_EQ(ReadResourceFromFile(kType, 5, four, 4, -1, &sizeRead), 2);

    Ptr copy = nullptr;
    EXPECT_EQ(ReadResourceToPtr(kType, 5, &copy, ref), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetPtrSize(copy), 10);
    EXPECT_EQ(std::string(copy, copy + 10), "0123456789");
    DisposePtr(copy);
    EXPECT_EQ(ReadResourceToPtr(kType, 6, &copy, ref), 1);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(ReadResourceToPtr(kType, 5, &copy, -1), 2);

    Handle owned = ReadHandleFromFile(kType, 5, ref);
    ASSERT_NE(owned, nullptr);
    // A home file of -1 means the handle is detached from the file. It must outlive
    // CloseResFile(ref), where its size of 10 is checked again.
    EXPECT_EQ(HomeResFile(owned), -1);  // detached: the caller's
    EXPECT_EQ(ReadHandleFromFile(kType, 6, ref), nullptr);
    EXPECT_EQ(CurResFile(), other);
    CloseResFile(ref);
    EXPECT_EQ(GetHandleSize(owned), 10);
    DisposeHandle(owned);
    CloseResFile(other);
}

TEST_F(UtilityFiles, FilePathNameJoinsVolumeFoldersAndName) {
    std::filesystem::create_directories(folder + "/Samples");
    std::ofstream(folder + "/Samples/Piano") << "x";
    FSSpec spec = Spec("Samples/Piano");
    Str255 path{};
    GetFilePathName(&spec, path);
    const std::string text = Text(path);
    // 14 is the length of ":Samples:Piano": 1 + 7 + 1 + 5. Folders and name are joined with colons
    // after the volume.
    EXPECT_EQ(text.substr(text.size() - 14), ":Samples:Piano");
    EXPECT_EQ(text.find('/'), 0u) << text;  // the volume, here the root file system
}

TEST_F(UtilityFiles, LongFilePathNameKeepsTheFileName) {
    std::string relative;
    // Five folders of 60 characters each, every one prefixed by "/", give 305 characters before
    // the file name. The full path is therefore longer than the 255 a Str255 can hold.
    for (char c : std::string("abcde")) relative += "/" + std::string(60, c);
    std::filesystem::create_directories(folder + relative);
    const std::string name = "Final Sample \xC3\xA9.aif";
    std::ofstream(folder + relative + "/" + name) << "x";
    FSSpec spec = Spec(relative.substr(1) + "/" + name);
    Str255 path{};
    GetFilePathName(&spec, path);
    const std::string text = Text(path);
    // The path is cut to exactly 255 bytes from the front, so the trailing ":" plus the name,
    // which ends in a two-byte UTF-8 character, survives whole.
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(text.size() - name.size() - 1), ":" + name);
    // A byte whose top two bits are 10 is a UTF-8 continuation byte. The test expects the cut not
    // to land inside a character.
    EXPECT_NE(static_cast<unsigned char>(text[0]) & 0xC0, 0x80);  // starts on a whole character
}

// A read-only 0444 file ends as 0666, with write added for owner, group and others. A missing file
// gives fnfErr.
TEST_F(UtilityFiles, MakeWritableByAll) {
    std::ofstream(folder + "/locked") << "x";
    ::chmod((folder + "/locked").c_str(), 0444);
    FSSpec spec = Spec("locked");
    EXPECT_EQ(MakeWritableByAll(&spec), noErr);
    struct stat st{};
    ::stat((folder + "/locked").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    FSSpec missing = Spec("missing");
    EXPECT_EQ(MakeWritableByAll(&missing), fnfErr);
}

}  // namespace
