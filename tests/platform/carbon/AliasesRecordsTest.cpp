// Alias records: made, saved in a resource fork, resolved after moves, and
// refused cleanly when truncated or lying.
#include <gtest/gtest.h>

#include <filesystem>

#include "FilesFixture.h"
#include "platform/carbon/Aliases.h"
#include "platform/carbon/Endian.h"
#include "ResourcesSupport.h"

namespace {

// Resource type under which the alias is saved to, and read back from, the document's resource
// fork.
constexpr ResType kAlias = FourCC("alis");

// Reads a Pascal string: byte 0 is the length and the characters follow, so {5, 'P', 'i', 'a',
// 'n', 'o'} gives "Piano".
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Copies GetHandleSize bytes from the handle's block. The copy outlives the handle, so callers can
// dispose of the alias right after.
std::vector<UInt8> BytesOfAlias(AliasHandle alias) {
    Handle h = reinterpret_cast<Handle>(alias);
    return std::vector<UInt8>(*h, *h + GetHandleSize(h));
}

// Wraps raw bytes in a new handle without checking them, so truncated or lying records reach
// ResolveAlias and GetAliasInfo unchanged. The empty check skips the copy when there are no bytes.
AliasHandle AliasFromBytes(const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) BlockMoveData(bytes.data(), *h, Size(bytes.size()));
    return reinterpret_cast<AliasHandle>(h);
}

// The buffer starts zeroed, so Text sees a length byte even when GetAliasInfo writes nothing.
std::string Info(AliasHandle alias, SInt16 index) {
    Str63 text{};
    GetAliasInfo(alias, index, text);
    return Text(text);
}

class AliasRecords : public CarbonFilesFixture {
protected:
    // Creates the parent folders first, because a relative path such as "Samples/Piano" may name a
    // folder that does not exist yet. It then writes a 3-byte file and returns its spec.
    FSSpec MakeFile(const std::string& relative) {
        std::filesystem::create_directories(std::filesystem::path(PathOf(relative)).parent_path());
        WriteBytes(relative, {1, 2, 3});
        return Spec(relative);
    }
    std::string PathOfSpec(const FSSpec& spec) { return FSSpecToPath(spec); }
};

TEST_F(AliasRecords, NewAliasDescribesItsTarget) {
    FSSpec target = MakeFile("Samples/Piano");
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAlias(nullptr, &target, &alias), noErr);
    const std::vector<UInt8> bytes = BytesOfAlias(alias);
    // The size field stored in the record equals the handle's length, so the handle holds nothing
    // past the record.
    EXPECT_EQ(GetAliasSizeFromPtr(bytes.data()), bytes.size());
    EXPECT_EQ(endian::LoadBE16(bytes.data() + 6), 2);  // version 2
    EXPECT_TRUE(ValidateAliasRecord(bytes.data(), bytes.size()));
    // Index 0 returns the same text as asiAliasName and index 1 the same as asiParentName: the
    // target's own name, then its folder.
    EXPECT_EQ(Info(alias, asiAliasName), "Piano");
    EXPECT_EQ(Info(alias, asiParentName), "Samples");
    EXPECT_EQ(Info(alias, 0), "Piano");
    EXPECT_EQ(Info(alias, 1), "Samples");
    // The record ends with the closing extra: tag -1, length 0.
    EXPECT_EQ(endian::LoadBE32(bytes.data() + bytes.size() - 4), 0xFFFF0000u);

    FSSpec found;
    // Starts true so that the check below proves ResolveAlias clears it when the target is where
    // the record says.
    Boolean changed = true;
    EXPECT_EQ(ResolveAlias(nullptr, alias, &found, &changed), noErr);
    EXPECT_EQ(PathOfSpec(found), PathOf("Samples/Piano"));
    EXPECT_FALSE(changed);
    DisposeHandle(reinterpret_cast<Handle>(alias));
}

TEST_F(AliasRecords, SavedAliasFindsTheTargetMovedBesideTheDocument) {
    FSSpec doc = MakeFile("Docs/Song");
    FSSpec target = MakeFile("Samples/Piano");
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAlias(&doc, &target, &alias), noErr);
    FSpCreateResFile(&doc, 0, 0, 0);
    SInt16 ref = FSpOpenResFile(&doc, fsRdWrPerm);
    // Once added, the handle belongs to the resource map, which is why the test does not dispose
    // of it itself.
    AddResource(reinterpret_cast<Handle>(alias), kAlias, 128, "File Alias"_p);
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(ref);  // disposes the alias handle with the map

    // Moves the target out of its recorded folder and into the document's folder.
    std::filesystem::rename(PathOf("Samples/Piano"), PathOf("Docs/Piano"));
    ref = FSpOpenResFile(&doc, fsRdPerm);
    Handle saved = Get1Resource(kAlias, 128);
    ASSERT_NE(saved, nullptr);
    FSSpec found;
    // Starts false, so a true result can only come from ResolveAlias.
    Boolean changed = false;
    // Resolving against the document finds the file in the document's folder, and changed is set
    // because the location differs from the record.
    EXPECT_EQ(ResolveAlias(&doc, reinterpret_cast<AliasHandle>(saved), &found, &changed), noErr);
    EXPECT_EQ(PathOfSpec(found), PathOf("Docs/Piano"));
    EXPECT_TRUE(changed);
    CloseResFile(ref);
}

TEST_F(AliasRecords, RelativeAliasFollowsADocumentMovedWithItsFiles) {
    FSSpec doc = MakeFile("Project/Docs/Song");
    FSSpec target = MakeFile("Project/Samples/Piano");
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAlias(&doc, &target, &alias), noErr);
    // The whole tree moves. Resolving from the moved document follows the same relative route:
    // Docs/Song to ../Samples/Piano becomes Moved/Samples/Piano.
    std::filesystem::rename(PathOf("Project"), PathOf("Moved"));
    FSSpec movedDoc = Spec("Moved/Docs/Song");
    FSSpec found;
    EXPECT_EQ(ResolveAlias(&movedDoc, alias, &found, nullptr), noErr);
    EXPECT_EQ(PathOfSpec(found), PathOf("Moved/Samples/Piano"));
    DisposeHandle(reinterpret_cast<Handle>(alias));
}

TEST_F(AliasRecords, AliasToAFileThatDoesNotExistYet) {
    std::filesystem::create_directories(PathOf("Out"));
    FSSpec future = Spec("Out/Later");
    AliasHandle alias = nullptr;
    // An alias can be made for a missing file as long as its folder exists.
    ASSERT_EQ(NewAlias(nullptr, &future, &alias), noErr);
    FSSpec found;
    // Reports fnfErr but still fills in the spec where the file would be; once the file is
    // written, the same alias resolves.
    EXPECT_EQ(ResolveAlias(nullptr, alias, &found, nullptr), fnfErr);
    EXPECT_EQ(PathOfSpec(found), PathOf("Out/Later"));  // where it would be
    WriteBytes("Out/Later", {});
    EXPECT_EQ(ResolveAlias(nullptr, alias, &found, nullptr), noErr);
    DisposeHandle(reinterpret_cast<Handle>(alias));
}

// One resolver serves every row of a document: targets in different folders,
// in turn, each get their own folder, and a target that moved beside the
// document is still found there.
TEST_F(AliasRecords, OneResolverFindsEachAliasOfADocument) {
    FSSpec doc = MakeFile("Docs/Song");
    const char* const targets[] = {"Samples/Piano", "Other/Bass", "Samples/Drums", "Other/Pad"};
    std::vector<std::vector<UInt8>> records;
    for (const char* t : targets) {
        FSSpec target = MakeFile(t);
        AliasHandle alias = nullptr;
        ASSERT_EQ(NewAlias(&doc, &target, &alias), noErr);
        // Only the bytes are kept; the resolver below works on raw records, not on handles.
        records.push_back(BytesOfAlias(alias));
        DisposeHandle(reinterpret_cast<Handle>(alias));
    }
    // Only the third target moves, and it moves into the document's folder, matching the one case
    // below that expects changed.
    std::filesystem::rename(PathOf("Samples/Drums"), PathOf("Docs/Drums"));

    const struct {
        const char* expected;
        bool changed;
    } cases[] = {{"Samples/Piano", false}, {"Other/Bass", false}, {"Docs/Drums", true}, {"Other/Pad", false}};
    AliasResolver resolver(&doc);
    // The second pass repeats every row on an already used resolver, so each result must not
    // depend on the row resolved before it.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(cases[i].expected);
            FSSpec found;
            // Starts as the opposite of the expected value, so the check fails if Resolve leaves
            // it unwritten.
            Boolean changed = !cases[i].changed;
            ASSERT_EQ(resolver.Resolve(records[i].data(), records[i].size(), &found, &changed), noErr);
            EXPECT_EQ(PathOfSpec(found), PathOf(cases[i].expected));
            // parID is copied into an SInt32 before comparing. It must match the parent ID of a
            // freshly made spec for the expected path.
            EXPECT_EQ(SInt32{found.parID}, SInt32{Spec(cases[i].expected).parID});
            EXPECT_EQ(bool(changed), cases[i].changed);
        }
    }
    // The record's own size counts, never bytes beyond those given.
    FSSpec found;
    // One byte fewer than the record's own size field is refused with paramErr.
    EXPECT_EQ(resolver.Resolve(records[0].data(), records[0].size() - 1, &found, nullptr), paramErr);
}

// A record as a Mac writes it: a POSIX path of another machine, a Unicode name
// and extras this layer does not use.
std::vector<UInt8> MacWrittenRecord() {
    // A 150-byte fixed part, zeroed. The version goes at offset 6, the Pascal volume name at 10
    // and the Pascal file name at 50.
    std::vector<UInt8> r(150, 0);
    endian::StoreBE16(&r[6], 2);
    const char volume[] = "Macintosh HD";
    r[10] = sizeof volume - 1;
    std::memcpy(&r[11], volume, sizeof volume - 1);
    const char name[] = "Grand#1F2E.aif";  // the short name of the fixed part
    r[50] = sizeof name - 1;
    std::memcpy(&r[51], name, sizeof name - 1);
    endian::StoreBE16(&r[130], 0xFFFF);
    endian::StoreBE16(&r[132], 0xFFFF);
    // Appends one extra: a big-endian 16-bit tag and length, the data, then one pad byte if the
    // length is odd. The 5-byte tag 2 entry takes 4 + 5 + 1 = 10 bytes.
    auto extra = [&](SInt16 tag, std::vector<UInt8> data) {
        UInt8 head[4];
        endian::StoreBE16(head, UInt16(tag));
        endian::StoreBE16(head + 2, UInt16(data.size()));
        r.insert(r.end(), head, head + 4);
        r.insert(r.end(), data.begin(), data.end());
        if (data.size() & 1) r.push_back(0);
    };
    extra(2, {'M', 'a', 'c', ':', 'G'});  // an HFS path, odd length
    const std::string unicode = "Grand Piano.aif";
    // A 16-bit count followed by each ASCII character as a big-endian UTF-16 unit. The
    // 15-character name gives {0, 15, 0, 'G', …}, 32 bytes in all.
    std::vector<UInt8> utf16{0, UInt8(unicode.size())};
    for (char c : unicode) utf16.insert(utf16.end(), {0, UInt8(c)});
    extra(14, utf16);
    const std::string posix = "/Users/someone/Grand Piano.aif";
    extra(18, {posix.begin(), posix.end()});
    // The closing extra, tag -1 with length 0, stored as FF FF 00 00.
    extra(-1, {});
    // The total size goes in last, at offset 4, once every extra has been appended.
    endian::StoreBE16(&r[4], UInt16(r.size()));
    return r;
}

TEST_F(AliasRecords, MacWrittenRecordResolvesByNameBesideTheDocument) {
    FSSpec doc = MakeFile("Song");
    MakeFile("Grand Piano.aif");
    AliasHandle alias = AliasFromBytes(MacWrittenRecord());
    // The alias name comes from the Unicode extra, not from the short name in the fixed part.
    EXPECT_EQ(Info(alias, asiAliasName), "Grand Piano.aif");
    EXPECT_EQ(Info(alias, asiVolumeName), "Macintosh HD");
    FSSpec found;
    // The POSIX path names another machine, yet the file is found by name in the document's
    // folder.
    EXPECT_EQ(ResolveAlias(&doc, alias, &found, nullptr), noErr);
    EXPECT_EQ(PathOfSpec(found), PathOf("Grand Piano.aif"));
    DisposeHandle(reinterpret_cast<Handle>(alias));
}

TEST_F(AliasRecords, TruncatedOrLyingRecordsAreRefused) {
    FSSpec target = MakeFile("Piano");
    AliasHandle made = nullptr;
    ASSERT_EQ(NewAlias(nullptr, &target, &made), noErr);
    const std::vector<UInt8> good = BytesOfAlias(made);
    DisposeHandle(reinterpret_cast<Handle>(made));

    // Copies the good record and applies one change, so each case is wrong in exactly one way.
    auto with = [&](auto change) {
        std::vector<UInt8> bytes = good;
        change(bytes);
        return bytes;
    };
    const std::vector<std::pair<const char*, std::vector<UInt8>>> cases = {
        {"cut inside the fixed part", {good.begin(), good.begin() + 100}},
        {"cut inside the extras", {good.begin(), good.end() - 3}},
        {"size beyond the bytes", with([](auto& b) { endian::StoreBE16(&b[4], UInt16(b.size() + 2)); })},
        {"size below the fixed part", with([](auto& b) { endian::StoreBE16(&b[4], 20); })},
        {"version 3", with([](auto& b) { endian::StoreBE16(&b[6], 3); })},
        {"volume name too long", with([](auto& b) { b[10] = 28; })},
        {"file name too long", with([](auto& b) { b[50] = 64; })},
        {"extra longer than the record", with([](auto& b) { endian::StoreBE16(&b[152], 0x7000); })},
        {"no closing extra", with([](auto& b) {
             // Drops the closing FF FF 00 00 and rewrites the size to match, so the missing
             // terminator is the only thing wrong.
             b.resize(b.size() - 4);
             endian::StoreBE16(&b[4], UInt16(b.size()));
         })},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(ValidateAliasRecord(bytes.data(), bytes.size()));
        AliasHandle alias = AliasFromBytes(bytes);
        FSSpec found;
        EXPECT_EQ(ResolveAlias(nullptr, alias, &found, nullptr), paramErr);
        // Pre-filled with five x's so the next checks prove that a failing GetAliasInfo resets the
        // length to 0.
        Str63 name{5, 'x', 'x', 'x', 'x', 'x'};
        EXPECT_EQ(GetAliasInfo(alias, asiAliasName, name), paramErr);
        EXPECT_EQ(name[0], 0);
        DisposeHandle(reinterpret_cast<Handle>(alias));
    }
    // A record is skipped by its own size: bytes after it do not matter.
    std::vector<UInt8> followed = good;
    // Trailing bytes after the record are ignored, because validation measures the record by its
    // own size field.
    followed.insert(followed.end(), {0xDE, 0xAD});
    EXPECT_TRUE(ValidateAliasRecord(followed.data(), followed.size()));
}

}  // namespace
