// Resource forks through the layer: round trips, write-through, permissions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "FilesFixture.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/ResourceFork.h"
#include "ResourcesSupport.h"

namespace {

constexpr ResType kText = FourCC("TEXT");
constexpr ResType kData = FourCC("DATA");

class ResourceForks : public CarbonFilesFixture {
protected:
    // Creates the file with an empty resource fork. It uses EXPECT rather than ASSERT because the
    // helper has to return the spec.
    FSSpec MakeForkFile(const std::string& name) {
        FSSpec spec = Spec(name);
        FSpCreateResFile(&spec, FourCC("Drvu"), FourCC("DRIN"), 0);
        EXPECT_EQ(ResError(), noErr);
        return spec;
    }
    // Reads the fork's raw bytes straight from the file's storage, bypassing any open resource
    // file, so the test sees what actually reached the disk.
    std::vector<UInt8> ForkOnDisk(const std::string& name) {
        std::vector<UInt8> fork;
        EXPECT_EQ(ReadResourceForkOf(PathOf(name), fork), noErr);
        return fork;
    }
};

TEST_F(ResourceForks, RoundTripKeepsTypesIdsNamesAttributesAndBytes) {
    FSSpec spec = MakeForkFile("doc");
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    ASSERT_EQ(AddBytes(kText, 128, "First"_p, "hello"), noErr);
    ASSERT_EQ(AddBytes(kText, -5, nullptr, std::string("\0\1\2", 3)), noErr);
    ASSERT_EQ(AddBytes(kData, 1000, "Empty"_p, ""), noErr);
    Handle locked = Get1Resource(kData, 1000);
    // Attributes are set after the add, so the round trip checks that a later attribute change is
    // persisted as well.
    SetResAttrs(locked, resLocked | resPurgeable);
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(ref);

    ref = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(Count1Types(), 2);
    EXPECT_EQ(Count1Resources(kText), 2);
    EXPECT_EQ(BytesOf(Get1Resource(kText, 128)), "hello");
    EXPECT_EQ(NameOf(Get1Resource(kText, 128)), "First");
    EXPECT_EQ(BytesOf(Get1Resource(kText, -5)), std::string("\0\1\2", 3));
    EXPECT_EQ(NameOf(Get1Resource(kText, -5)), "");
    Handle empty = Get1NamedResource(kData, "empty"_p);  // names compare without case
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetHandleSize(empty), 0);
    EXPECT_EQ(GetResAttrs(empty), resLocked | resPurgeable);
    ResID id = 0;
    ResType type = 0;
    // Index 2 yields id -5, the second one added rather than the lower id, so indexed order here
    // follows the order of addition.
    GetResInfo(Get1IndResource(kText, 2), &id, &type, nullptr);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(type, kText);
    CloseResFile(ref);
    // Besides reading back through the API, the bytes left on disk must also pass the fork
    // validator.
    EXPECT_TRUE(ValidateResourceFork(ForkOnDisk("doc").data(), ForkOnDisk("doc").size()));
}

TEST_F(ResourceForks, EveryChangeReachesTheDiskAtOnce) {
    FSSpec spec = MakeForkFile("doc");
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(AddBytes(kText, 1, "One"_p, "abc"), noErr);
    // Copies doc's on-disk fork into a fresh file and reads that copy, so the answer comes from
    // the disk and not from the still-open doc. Opening the copy makes it the current file, which
    // is why ref is made current again before returning.
    auto countOnDisk = [&](ResID id) {
        FSSpec copy = Spec("copy");
        FSpCreateResFile(&copy, 0, 0, 0);
        WriteResourceForkOf(PathOf("copy"), ForkOnDisk("doc"));
        SInt16 other = FSpOpenResFile(&copy, fsRdPerm);
        std::string bytes = BytesOf(Get1Resource(kText, id));
        CloseResFile(other);
        FSpDelete(&copy);
        UseResFile(ref);
        return bytes;
    };
    EXPECT_EQ(countOnDisk(1), "abc");

    Handle h = Get1Resource(kText, 1);
    // Grows the resource from "abc" to "abcd". ChangedResource alone must push the new size and
    // byte out at once.
    SetHandleSize(h, 4);
    (*h)[3] = 'd';
    ChangedResource(h);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(countOnDisk(1), "abcd");
    (*h)[0] = 'X';  // changed again before the write
    WriteResource(h);
    EXPECT_EQ(countOnDisk(1), "Xbcd");

    // Renumbering from 1 to 2 must also reach the disk immediately, so the bytes are now found
    // under id 2.
    SetResInfo(h, 2, "Two"_p);
    EXPECT_EQ(countOnDisk(2), "Xbcd");
    RemoveResource(h);
    EXPECT_EQ(ResError(), noErr);
    DisposeHandle(h);
    // BytesOf returns "<null>" when Get1Resource finds nothing, showing the removal is on disk.
    EXPECT_EQ(countOnDisk(2), "<null>");
    CloseResFile(ref);
}

TEST_F(ResourceForks, BytesChangedAfterChangedResourceReachTheDiskByUpdateOrClose) {
    FSSpec spec = MakeForkFile("doc");
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(AddBytes(kText, 1, nullptr, "aaa"), noErr);
    ASSERT_EQ(AddBytes(kText, 2, nullptr, "bbb"), noErr);
    Handle one = Get1Resource(kText, 1);
    // Marking the resource changed sets resChanged. The edit on the next line comes after the
    // mark, so only a later update or close can write it.
    ChangedResource(one);
    EXPECT_EQ(GetResAttrs(one) & resChanged, resChanged);
    (*one)[0] = 'U';
    UpdateResFile(ref);
    // UpdateResFile writes the pending resource, "Uaa" included, and clears its changed flag.
    EXPECT_EQ(GetResAttrs(one) & resChanged, 0);
    Handle two = Get1Resource(kText, 2);
    ChangedResource(two);
    (*two)[0] = 'C';
    // The close writes the still-flagged second resource, picking up the 'C' made after
    // ChangedResource.
    CloseResFile(ref);

    ref = FSpOpenResFile(&spec, fsRdPerm);
    EXPECT_EQ(BytesOf(Get1Resource(kText, 1)), "Uaa");
    EXPECT_EQ(BytesOf(Get1Resource(kText, 2)), "Cbb");
    CloseResFile(ref);
}

TEST_F(ResourceForks, AWriteBatchKeepsChangesUntilUpdateCloseOrItsEnd) {
    FSSpec kept = MakeForkFile("kept"), closed = MakeForkFile("closed");
    const std::vector<UInt8> empty = ForkOnDisk("kept");
    SInt16 keptRef = FSpOpenResFile(&kept, fsRdWrPerm);
    {
        // While the batch lives, writes wait instead of reaching the disk at once. An update, a
        // close or the end of the batch flushes them.
        StResourceWriteBatch batch;
        ASSERT_EQ(AddBytes(kText, 1, "One"_p, "abc"), noErr);  // added, then let go of
        ASSERT_EQ(AddBytes(kText, 2, nullptr, "def"), noErr);
        EXPECT_EQ(ForkOnDisk("kept"), empty);
        // An explicit update flushes the batch's pending additions for this file even before the
        // batch ends.
        UpdateResFile(keptRef);
        EXPECT_EQ(ResError(), noErr);
        EXPECT_NE(ForkOnDisk("kept"), empty);
        ASSERT_EQ(AddBytes(kText, 3, nullptr, "ghi"), noErr);  // waits for the batch's end

        SInt16 closedRef = FSpOpenResFile(&closed, fsRdWrPerm);
        ASSERT_EQ(AddBytes(kData, 9, nullptr, "xyz"), noErr);
        EXPECT_EQ(ForkOnDisk("closed"), empty);
        // Closing the second file inside the batch writes its pending resource. The test then
        // makes kept current again, since the open had changed the current file.
        CloseResFile(closedRef);
        EXPECT_EQ(ResError(), noErr);
        EXPECT_NE(ForkOnDisk("closed"), empty);
        UseResFile(keptRef);
    }
    // The batch's end has written resource 3, so the following close must leave these bytes
    // unchanged.
    const std::vector<UInt8> atEnd = ForkOnDisk("kept");
    CloseResFile(keptRef);
    EXPECT_EQ(ForkOnDisk("kept"), atEnd);  // nothing was left for the close

    for (const auto& [spec, type, id, bytes] :
         {std::tuple{kept, kText, 1, "abc"}, {kept, kText, 2, "def"}, {kept, kText, 3, "ghi"}, {closed, kData, 9, "xyz"}}) {
        SInt16 ref = FSpOpenResFile(&spec, fsRdPerm);
        EXPECT_EQ(BytesOf(Get1Resource(type, ResID(id))), bytes) << id;
        CloseResFile(ref);
    }
}

TEST_F(ResourceForks, ReadOnlyOpenRefusesChangesAndLeavesTheDisk) {
    FSSpec spec = MakeForkFile("doc");
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(AddBytes(kText, 1, nullptr, "abc"), noErr);
    CloseResFile(ref);
    const std::vector<UInt8> before = ForkOnDisk("doc");

    ref = FSpOpenResFile(&spec, fsRdPerm);
    // AddBytes disposes its handle on failure, so the refused add leaves nothing behind.
    EXPECT_EQ(AddBytes(kText, 2, nullptr, "new"), wrPermErr);
    Handle h = Get1Resource(kText, 1);
    ChangedResource(h);
    EXPECT_EQ(ResError(), wrPermErr);
    RemoveResource(h);
    EXPECT_EQ(ResError(), wrPermErr);
    CloseResFile(ref);
    // Three refused changes and a close: the fork on disk is byte for byte what it was before.
    EXPECT_EQ(ForkOnDisk("doc"), before);
}

TEST_F(ResourceForks, DuplicateIdsAreRefusedAndUniqueIdAvoidsThem) {
    FSSpec spec = MakeForkFile("doc");
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(AddBytes(kText, 128, nullptr, "a"), noErr);
    // The second add with a taken id fails with addResFailed, and the first resource's bytes stay
    // as they were.
    EXPECT_EQ(AddBytes(kText, 128, nullptr, "b"), addResFailed);
    // With 128 taken, the free id offered is 129.
    EXPECT_EQ(Unique1ID(kText), 129);
    EXPECT_EQ(BytesOf(Get1Resource(kText, 128)), "a");
    CloseResFile(ref);
}

TEST_F(ResourceForks, OpenErrorsAreDistinct) {
    FSSpec missing = Spec("missing");
    EXPECT_EQ(FSpOpenResFile(&missing, fsRdPerm), -1);
    EXPECT_EQ(ResError(), fnfErr);

    WriteBytes("plain", {1, 2, 3});
    FSSpec plain = Spec("plain");
    // A file with data but no fork gives eofErr, unlike fnfErr for a missing file.
    EXPECT_EQ(FSpOpenResFile(&plain, fsRdPerm), -1);
    EXPECT_EQ(ResError(), eofErr);

    // The sidecar holds bytes that form no fork, while the data file is empty. Only a failure is
    // required, not a particular code.
    WriteBytes("._bad", std::vector<UInt8>(300, 0xEE));
    WriteBytes("bad", {});
    FSSpec bad = Spec("bad");
    EXPECT_EQ(FSpOpenResFile(&bad, fsRdPerm), -1);
    EXPECT_NE(ResError(), noErr);

    FSSpec doc = MakeForkFile("doc");
    // Creating a fork over an existing one fails with dupFNErr and keeps the old fork. A fresh
    // fork has no resources, hence resNotFound below.
    FSpCreateResFile(&doc, 0, 0, 0);
    EXPECT_EQ(ResError(), dupFNErr);  // an existing fork is kept
    SInt16 ref = FSpOpenResFile(&doc, fsRdPerm);
    EXPECT_EQ(Get1Resource(kText, 1), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    CloseResFile(ref);
}

TEST_F(ResourceForks, ResLoadOffGivesEmptyHandlesThatLoadLater) {
    FSSpec spec = MakeForkFile("doc");
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(AddBytes(kText, 7, "Seven"_p, "1234567"), noErr);
    // ResLoad is global state, so it is turned back on right after the one call. Otherwise every
    // later Get would hand back empty handles.
    SetResLoad(false);
    Handle h = Get1IndResource(kText, 1);
    SetResLoad(true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_EQ(NameOf(h), "Seven");
    // The handle is still empty, but the name and the stored size of 7 are already known from the
    // map.
    EXPECT_EQ(GetResourceSizeOnDisk(h), 7);
    LoadResource(h);
    EXPECT_EQ(BytesOf(h), "1234567");
    CloseResFile(ref);
}

// A fork of one 'TEXT' resource 128 holding "hi", written out byte by byte,
// whose reference names the name list at `nameOffset` and whose map ends with
// `names`.
std::vector<UInt8> OneResourceFork(UInt16 nameOffset, const std::vector<UInt8>& names) {
    // The fixed part of the map is 50 bytes: 16 header copy, 8, 4 offsets, 10 type list and 12
    // reference. With 4 name bytes, mapLength becomes 54.
    const UInt8 mapLength = static_cast<UInt8>(50 + names.size());
    std::vector<UInt8> fork = {
        0, 0, 0, 16, 0, 0, 0, 22, 0, 0, 0, 6, 0, 0, 0, mapLength,  // header: data at 16 (6 bytes), map at 22
        0, 0, 0, 2, 'h', 'i',                                      // data: length, bytes
    };
    const std::vector<UInt8> map = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header copy
        0, 0, 0, 0, 0, 0, 0, 0,                          // next map, file ref, attributes
        0, 28, 0, 50,                                    // type list at 28, name list at 50
        0, 0, 'T', 'E', 'X', 'T', 0, 0, 0, 10,           // one type, one resource, references 10 on
        0, 128, UInt8(nameOffset >> 8), UInt8(nameOffset), 0, 0, 0, 0, 0, 0, 0, 0,  // id 128, data at 0
    };
    fork.insert(fork.end(), map.begin(), map.end());
    fork.insert(fork.end(), names.begin(), names.end());
    return fork;
}

// A name is read only as far as the map goes, whatever its length byte says;
// a name that starts outside the map makes the fork unreadable.
TEST_F(ResourceForks, NamesAreCutAtTheEndOfTheMap) {
    struct Case {
        const char* what;
        UInt16 nameOffset;
        std::vector<UInt8> names;
        bool parsed;
        std::string name;
    };
    const Case cases[] = {
        {"whole name", 0, {3, 'a', 'b', 'c'}, true, "abc"},
        {"length past the map", 0, {200, 'a', 'b', 'c'}, true, "abc"},
        {"length byte last in the map", 0, {255}, true, ""},
        {"name list past the map", 4, {3, 'a', 'b', 'c'}, false, ""},
    };
    for (const Case& c : cases) {
        // The fork in a buffer of its own size, so that a read past it is one past the allocation.
        const std::vector<UInt8> bytes = OneResourceFork(c.nameOffset, c.names);
        const auto fork = std::make_unique<UInt8[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), fork.get());
        ForkContents contents;
        ASSERT_EQ(ParseResourceFork(fork.get(), bytes.size(), contents), c.parsed) << c.what;
        // An unparsed fork has no resources to inspect.
        if (!c.parsed) continue;
        ASSERT_EQ(contents.resources.size(), 1u) << c.what;
        const ForkResource& res = contents.resources[0];
        EXPECT_EQ(res.type, kText) << c.what;
        EXPECT_EQ(res.id, 128) << c.what;
        EXPECT_EQ(res.data, (std::vector<UInt8>{'h', 'i'})) << c.what;
        ASSERT_TRUE(res.name.has_value()) << c.what;
        EXPECT_EQ(*res.name, c.name) << c.what;
    }
}

TEST_F(ResourceForks, ReleasedDetachedAndRemovedHandles) {
    FSSpec spec = MakeForkFile("doc");
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(AddBytes(kText, 1, nullptr, "abc"), noErr);
    Handle detached = Get1Resource(kText, 1);
    // Detaching cuts the handle loose from the file, so HomeResFile gives -1 and ResError reports
    // resNotFound.
    DetachResource(detached);
    EXPECT_EQ(HomeResFile(detached), -1);  // no longer a resource
    EXPECT_EQ(ResError(), resNotFound);
    // After the detach the same lookup reads the resource again into a new handle, which the file
    // owns.
    Handle fresh = Get1Resource(kText, 1);
    EXPECT_NE(fresh, detached);
    EXPECT_EQ(HomeResFile(fresh), ref);
    CloseResFile(ref);  // disposes fresh, not the detached copy
    EXPECT_EQ(BytesOf(detached), "abc");
    // The detached handle is the caller's to dispose, because the file's close left it alone.
    DisposeHandle(detached);
}

}  // namespace
