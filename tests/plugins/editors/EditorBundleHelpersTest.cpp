// The bundle helpers the editors and the About box use: version texts and
// where the running program lives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/utilities/BundleHelpers.h"
#include "platform/carbon/Resources.h"
#include "platform/corefoundation/CFBundle.h"

namespace {

// Turns a Pascal string, a length byte followed by that many characters, into a std::string.
std::string Text(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(BundleHelpers, VersionNumbersAsText) {
    struct Case {
        UInt32 version;
        const char* text;
    };
    // The top byte is the major number in plain binary (0x10 gives 16), and the next two nibbles
    // are the minor and bug-fix numbers. 0xFFFF8000 shows that the low half-word plays no part in
    // the text.
    for (const Case& c : {Case{0x03730000, "3.7.3"}, Case{0x10730000, "16.7.3"}, Case{0x02100000, "2.1.0"},
                          Case{0xFFFF8000, "255.15.15"}, Case{0x00000000, "0.0.0"}}) {
        Str255 out = {0};
        VersionNumberToStr(c.version, out);
        EXPECT_EQ(Text(out), c.text) << std::hex << c.version;
    }
}

TEST(BundleHelpers, VersionOfABundleByIdentifier) {
    CFBundleRegister({"org.dorvu.test.versioned", 0x01230000, nullptr, 0, false});
    Str255 out = "\x03old";
    // An identifier that no bundle registered leaves the string as it was.
    GetAnyBundleVersionStr(CFSTR("org.dorvu.test.unknown"), out);
    EXPECT_EQ(Text(out), "old");
    GetAnyBundleVersionStr(CFSTR("org.dorvu.test.versioned"), out);
    EXPECT_EQ(Text(out), "1.2.3");
}

TEST(BundleHelpers, MainBundleVersionAndPlaces) {
    // Before the program registers its main bundle: nothing is known.
    Str255 out = "\x03old";
    FSSpec spec;
    // The not-found results are checked only while no main bundle is registered, as
    // CFBundleGetMainBundle reports.
    if (CFBundleGetMainBundle() == nullptr) {
        GetBundleVersionStr(out);
        EXPECT_EQ(Text(out), "old");
        EXPECT_EQ(GetExecutableParentFSSpecFromBundle(&spec), fnfErr);
        EXPECT_EQ(GetApplicationPackageFSSpecFromBundle(&spec), fnfErr);
    }
    CFBundleRegister({"org.dorvu.test.main", 0x02118000, nullptr, 0, true});
    GetBundleVersionStr(out);
    EXPECT_EQ(Text(out), "2.1.1");

    // The executable's path comes from /proc/self/exe. The parent spec is expected to name the
    // executable itself, and the package spec its folder.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    ASSERT_EQ(GetExecutableParentFSSpecFromBundle(&spec), noErr);
    EXPECT_EQ(FSSpecToPath(spec), executable.string());
    ASSERT_EQ(GetApplicationPackageFSSpecFromBundle(&spec), noErr);
    EXPECT_EQ(FSSpecToPath(spec), executable.parent_path().string());
}

TEST(BundleHelpers, FolderOfAResourcesFile) {
    FSSpec spec;
    EXPECT_EQ(GetExecutableParentFSSpec(FourCC("Nope"), &spec), resNotFound);
    static const unsigned char kBytes[] = {1, 2, 3};
    static const BuiltInResource kResource[] = {{FourCC("Tst0"), 0, "zero", kBytes, 3}};
    RegisterBuiltInResources(kResource, 1);
    // A registered built-in resource type yields the current default directory, as HGetVol reports
    // it.
    ASSERT_EQ(GetExecutableParentFSSpec(FourCC("Tst0"), &spec), noErr);
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    ASSERT_EQ(HGetVol(nullptr, &vRefNum, &dirID), noErr);
    EXPECT_EQ(FSSpecToPath(spec), PathForDirID(dirID));
}

}  // namespace
