// The current-file chain: search order, shared maps, closing, built-in tables.
#include <gtest/gtest.h>

#include "FilesFixture.h"
#include "ResourcesSupport.h"

namespace {

constexpr ResType kStr = FourCC("STR ");
constexpr ResType kBuiltInOnly = FourCC("bIN ");

const unsigned char kBuiltInBytes[] = {'b', 'o', 't', 't', 'o', 'm'};
// Two built-in resources: an ID-1 resource of a type that no file holds, named "Bottom" with six
// bytes, and an unnamed STR with ID 500 made of the first three of those bytes.
const BuiltInResource kBuiltIns[] = {
    {kBuiltInOnly, 1, "Bottom", kBuiltInBytes, sizeof kBuiltInBytes},
    {kStr, 500, nullptr, kBuiltInBytes, 3},
};

class ResourceChain : public CarbonFilesFixture {
protected:
    // This runs once for the whole suite, before its first test; 2 is the number of entries in
    // kBuiltIns.
    static void SetUpTestSuite() { RegisterBuiltInResources(kBuiltIns, 2); }

    // Opening the file makes it current, so AddBytes writes into the file just opened. The result
    // of the create is not checked, so an existing file is simply reopened.
    SInt16 OpenWith(const std::string& name, ResID id, const std::string& bytes) {
        FSSpec spec = Spec(name);
        FSpCreateResFile(&spec, 0, 0, 0);
        SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
        EXPECT_EQ(AddBytes(kStr, id, nullptr, bytes), noErr);
        return ref;
    }
};

TEST_F(ResourceChain, SearchRunsFromTheCurrentFileDownToTheBuiltIns) {
    const SInt16 before = CurResFile();
    SInt16 lower = OpenWith("lower", 1, "lower one");
    EXPECT_EQ(AddBytes(kStr, 2, nullptr, "lower two"), noErr);
    SInt16 upper = OpenWith("upper", 1, "upper one");
    EXPECT_EQ(CurResFile(), upper);  // opening makes a file current

    EXPECT_EQ(BytesOf(GetResource(kStr, 1)), "upper one");
    EXPECT_EQ(BytesOf(GetResource(kStr, 2)), "lower two");
    EXPECT_EQ(Get1Resource(kStr, 2), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    EXPECT_EQ(BytesOf(GetResource(kBuiltInOnly, 1)), "bottom");
    EXPECT_EQ(HomeResFile(GetResource(kBuiltInOnly, 1)), BuiltInResFile());
    // The four are ID 1 above, IDs 1 and 2 below, and built-in ID 500.
    EXPECT_EQ(CountResources(kStr), 4);  // one above, two below, one built in

    UseResFile(lower);
    EXPECT_EQ(BytesOf(GetResource(kStr, 1)), "lower one");  // the upper file is not searched
    // No open resource file has the number 12345.
    UseResFile(12345);
    EXPECT_EQ(ResError(), resFNotFound);
    EXPECT_EQ(CurResFile(), lower);  // an unknown file leaves the current one

    UseResFile(upper);
    CloseResFile(upper);
    EXPECT_EQ(CurResFile(), lower);  // the file below becomes current
    CloseResFile(lower);
    EXPECT_EQ(CurResFile(), before);
}

TEST_F(ResourceChain, BuiltInsAreReadOnly) {
    UseResFile(BuiltInResFile());
    EXPECT_EQ(AddBytes(kBuiltInOnly, 2, nullptr, "x"), wrPermErr);
    Handle h = Get1Resource(kBuiltInOnly, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(NameOf(h), "Bottom");
    ChangedResource(h);
    EXPECT_EQ(ResError(), wrPermErr);
    ReleaseResource(h);
}

TEST_F(ResourceChain, TwoOpensShareOneMapWithTheirOwnNumbers) {
    SInt16 first = OpenWith("doc", 1, "shared");
    FSSpec spec = Spec("doc");
    // A second open of the same file gets its own reference number but shares the first open's
    // map, so both return the same handle.
    SInt16 second = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    Handle viaSecond = Get1Resource(kStr, 1);
    UseResFile(first);
    EXPECT_EQ(Get1Resource(kStr, 1), viaSecond);

    CloseResFile(first);
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(first);  // closing twice does nothing
    EXPECT_EQ(ResError(), resFNotFound);
    UseResFile(second);
    EXPECT_EQ(BytesOf(Get1Resource(kStr, 1)), "shared");  // the map lives while one open holds it
    CloseResFile(second);
}

}  // namespace
