/*
 * Exercises CRIFF and CFormChunkFile on chunk files built in memory: the RIFF header and length
 * check, big-endian RIFX sizes, pad bytes after odd chunks, when the form type is read, search
 * inside a parent chunk, sizes that run past the parent or the file, and reading and rewriting
 * APPL chunks by their signature. Every file is written into a TempFolder and opened by spec.
 * ReportedFailures captures messages so each case can expect a given one or none. Chunk-size cases
 * are parameterised by the sizes they store and the result codes they expect.
 */
#include <gtest/gtest.h>

#include "SampleFileSupport.h"
#include "foundation/samplefiles/CFormChunkFile.h"
#include "foundation/samplefiles/CRIFF.h"
#include "platform/carbon/MacMemory.h"

using namespace sftest;

namespace {

// Turns a brace list into Bytes so chunk data can be written inline.
Bytes Data(std::initializer_list<UInt8> bytes) { return Bytes(bytes); }

}  // namespace

struct RiffCheckCase {
    const char* name;
    Bytes file;
    OSErr expected;
    const char* message;  // shown text, or "" for none
};

class RiffCheck : public testing::TestWithParam<RiffCheckCase> {};

TEST_P(RiffCheck, ChecksHeaderAndLength) {
    const RiffCheckCase& c = GetParam();
    TempFolder folder;
    WriteFileBytes(folder.Path("f"), c.file);
    CRIFF riff(folder.Spec("f"));
    ReportedFailures shown(riff.Failures());
    EXPECT_EQ(riff.CheckFile(), c.expected);
    shown.Expect(c.message);
}

namespace {
// Rewrites the little-endian RIFF size as (file length - 8 + delta). kSmallWave is 24 bytes, so it
// normally stores 16, and a delta of 1 stores 17.
Bytes WithStoredSize(Bytes file, SInt64 delta) {
    const UInt32 size = UInt32(SInt64(file.size()) - 8 + delta);
    file[4] = UInt8(size), file[5] = UInt8(size >> 8), file[6] = UInt8(size >> 16), file[7] = UInt8(size >> 24);
    return file;
}
Bytes Appended(Bytes file, UInt8 extra) {
    file.push_back(extra);
    return file;
}
// A 24-byte RIFF WAVE: 12-byte header and form type, then an 8-byte data header and 4 data bytes.
const Bytes kSmallWave = RiffFile("WAVE", {Chunk("data", Data({1, 2, 3, 4}), false)});
}  // namespace

// A stored size past the file is reported as incomplete, while trailing bytes are passed over. A
// file of only "RIFF" ends before the size field can be read, giving eofErr.
INSTANTIATE_TEST_SUITE_P(
    Cases, RiffCheck,
    testing::Values(
        RiffCheckCase{"exact", kSmallWave, noErr, ""},
        RiffCheckCase{"bigEndian", RiffFile("WAVE", {Chunk("data", Data({1, 2}), true)}, true), noErr, ""},
        RiffCheckCase{"oneMore", WithStoredSize(kSmallWave, 1), 1, "This file is incomplete."},
        // A stored size short of the file leaves bytes after the chunk: passed over.
        RiffCheckCase{"oneLess", WithStoredSize(kSmallWave, -1), noErr, ""},
        RiffCheckCase{"bytesAfter", Appended(kSmallWave, 0), noErr, ""},
        RiffCheckCase{"notRiff", FormFile("AIFF", {}), 1, "This is not the correct type of file."},
        RiffCheckCase{"short", Data({'R', 'I', 'F', 'F'}), eofErr, "CRIFF::CheckFile - Unexpected EOF"}),
    [](const auto& info) { return std::string(info.param.name); });

// After CheckFile sees RIFX, both size and data flags are set. The 3-byte 'abcd' chunk carries a
// pad byte, so reaching 'data' also means stepping over it.
TEST(ChunkFile, RifxSizesAreReadBigEndian) {
    TempFolder folder;
    WriteFileBytes(folder.Path("f"), RiffFile("WAVE", {Chunk("abcd", Data({9, 8, 7})), Chunk("data", Data({1, 2}))}, true));
    CRIFF riff(folder.Spec("f"));
    ASSERT_EQ(riff.CheckFile(), noErr);
    EXPECT_TRUE(riff.bigEndianSizes);
    EXPECT_TRUE(riff.bigEndianData);
    HandleHolder chunk;
    ASSERT_EQ(riff.ReadSubChunk(FourCC("RIFX"), FourCC("data"), 4, &chunk.h), noErr);
    EXPECT_EQ(ChunkHandleSize(chunk.h), 2u);
}

// 'odd ' holds 3 bytes plus a pad, so 'next' starts only after the pad; 'last' is written with no
// pad at the end of the file.
TEST(ChunkFile, OddChunksArePaddedAndDataKeepFileOrder) {
    TempFolder folder;
    // The last chunk ends without its pad byte.
    Bytes last = ChunkWithSize("last", 3, Data({7, 8, 9}));
    WriteFileBytes(folder.Path("f"), FormFile("TEST", {Chunk("odd ", Data({1, 2, 3})), Chunk("next", Data({0x12, 0x34})), last}));
    CFormChunkFile file(folder.Spec("f"));
    ReportedFailures shown(file.Failures());
    HandleHolder next, tail;
    ASSERT_EQ(file.ReadFormSubChunk(FourCC("next"), &next.h), noErr);
    EXPECT_EQ(ChunkHandleID(next.h), FourCC("next"));
    ASSERT_EQ(ChunkHandleSize(next.h), 2u);
    EXPECT_EQ(ChunkHandleData(next.h)[0], 0x12);
    EXPECT_EQ(ChunkHandleData(next.h)[1], 0x34);
    ASSERT_EQ(file.ReadFormSubChunk(FourCC("last"), &tail.h), noErr);
    // The third byte of 'last' is read even though the file ends right after it with no pad.
    EXPECT_EQ(ChunkHandleData(tail.h)[2], 9);
    // A chunk that is absent gives 1 with no message.
    EXPECT_EQ(file.FindFormSubChunk(FourCC("gone")), 1);
    EXPECT_EQ(shown.Text(), "");
}

// Rewriting the file between calls shows the form type is kept from the first read, and is read
// again only after MoveToFirstFormSubChunk.
TEST(ChunkFile, FormTypeIsReadOnce) {
    TempFolder folder;
    const std::string path = folder.Path("f");
    WriteFileBytes(path, FormFile("AIFF", {Chunk("COMM", Bytes(18))}));
    CFormChunkFile file(folder.Spec("f"));
    UInt32 type = 0;
    ASSERT_EQ(file.GetFormatType(&type), noErr);
    EXPECT_EQ(type, FourCC("AIFF"));
    WriteFileBytes(path, FormFile("AIFC", {Chunk("COMM", Bytes(18))}));
    ASSERT_EQ(file.GetFormatType(&type), noErr);
    EXPECT_EQ(type, FourCC("AIFF"));
    ASSERT_EQ(file.MoveToFirstFormSubChunk(), noErr);
    ASSERT_EQ(file.GetFormatType(&type), noErr);
    EXPECT_EQ(type, FourCC("AIFC"));
}

TEST(ChunkFile, SubSubChunksAreFoundInsideTheirParent) {
    TempFolder folder;
    const Bytes inner = Chunk("INAM", Data({'a', 'b', 'c'}), false);
    WriteFileBytes(folder.Path("f"), RiffFile("sfbk", {Chunk("wrap", inner, false), Chunk("ICMT", Data({1}), false)}));
    CRIFF riff(folder.Spec("f"));
    ASSERT_EQ(riff.CheckFile(), noErr);
    UInt64 offset = 0;
    ASSERT_EQ(riff.GetSubSubChunkOffsetFromStart(FourCC("RIFF"), FourCC("wrap"), FourCC("INAM"), 4, &offset), noErr);
    // 12 for the RIFF header and form type, plus 8 for the 'wrap' header: INAM begins at byte 20.
    EXPECT_EQ(offset, 12u + 8u);
    // ICMT follows the parent: it is not inside it.
    ReportedFailures shown(riff.Failures());
    EXPECT_EQ(riff.FindSubSubChunk(FourCC("RIFF"), FourCC("wrap"), FourCC("ICMT"), 4), 1);
    EXPECT_EQ(shown.Text(), "");
}

// Sizes that pass the end of the file or of the parent: the walks end, and no
// chunk is read that the file does not hold.
struct BadSizeCase {
    const char* name;
    Bytes file;
    OSErr findWanted;  // FindSubChunk('FORM', 'want', 4)
    OSErr readFirst;   // ReadFormSubChunk('bad ')
};

class BadSizes : public testing::TestWithParam<BadSizeCase> {};

// A refused read must leave the handle null and report the read error.
TEST_P(BadSizes, EndTheWalkAndRefuseTheRead) {
    const BadSizeCase& c = GetParam();
    TempFolder folder;
    WriteFileBytes(folder.Path("f"), c.file);
    CFormChunkFile file(folder.Spec("f"));
    ReportedFailures shown(file.Failures());
    EXPECT_EQ(file.FindSubChunk(FourCC("FORM"), FourCC("want"), 4), c.findWanted);
    HandleHolder chunk;
    EXPECT_EQ(file.ReadFormSubChunk(FourCC("bad "), &chunk.h), c.readFirst);
    if (c.readFirst != noErr) {
        EXPECT_EQ(chunk.h, nullptr);
        EXPECT_NE(shown.Text().find("CChunkFile::ReadNextChunk - Read Error"), std::string::npos);
    }
}

namespace {
// Wraps chunks in a FORM of type TEST; extraSize lets the FORM claim more bytes than it holds.
Bytes FormAround(const Bytes& inner, UInt32 extraSize = 0) {
    ByteWriter body;
    body.Tag("TEST").Raw(inner);
    return ChunkWithSize("FORM", UInt32(body.bytes.size()) + extraSize, body.bytes);
}
Bytes Join(std::initializer_list<Bytes> parts) {
    ByteWriter w;
    for (const Bytes& p : parts) w.Raw(p);
    return w.bytes;
}
// A 2-byte 'want' chunk placed after a damaged one; the search should not reach it past a size
// that runs beyond the parent.
const Bytes kWanted = Chunk("want", Data({1, 2}));
}  // namespace

// In pastParent, 'bad ' claims 12 bytes but the FORM holds 4, so the search stops at the FORM's
// end. The 8 zero bytes after the FORM still let the 12-byte read succeed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSizes,
    testing::Values(
        // size + 8 wraps to 0 in 32 bits; once a step of -8 that loops for ever
        BadSizeCase{"wrapsToZero", FormAround(Join({ChunkWithSize("bad ", 0xFFFFFFF8, Data({0, 0})), kWanted})), 1, eofErr},
        BadSizeCase{"huge", FormAround(Join({ChunkWithSize("bad ", 0x7FFFFFF0, Data({0, 0})), kWanted})), 1, eofErr},
        BadSizeCase{"oneBytePastEnd", FormAround(ChunkWithSize("bad ", 3, Data({1, 2}))), 1, eofErr},
        // passes the parent's end but not the file's: the walk stops at the parent
        BadSizeCase{"pastParent", Join({FormAround(ChunkWithSize("bad ", 12, Data({1, 2, 3, 4}))), Bytes(8), kWanted}), 1, noErr},
        // a parent that claims more than the file holds: a damaged file, reported
        BadSizeCase{"parentPastFile", FormAround(Chunk("bad ", Data({5})), 1000), eofErr, noErr}),
    [](const auto& info) { return std::string(info.param.name); });

// A top-level chunk whose size overruns the file ends the search with eofErr and no message, even
// with a FORM after it.
TEST(ChunkFile, TopLevelWalkEndsAtAChunkPastTheEnd) {
    TempFolder folder;
    WriteFileBytes(folder.Path("f"), Join({ChunkWithSize("junk", 0xFFFFFFF8, Data({0})), Chunk("FORM", Data({'A', 'I', 'F', 'F'}))}));
    CFormChunkFile file(folder.Spec("f"));
    ReportedFailures shown(file.Failures());
    EXPECT_EQ(file.FindFormChunk(), eofErr);
    EXPECT_EQ(shown.Text(), "");
}

// An APPL body is a 4-byte signature followed by data, so 'wxyz' gives a 7-byte chunk whose last
// data byte is index 6. The file is opened read-write before the rewrite.
TEST(ChunkFile, ApplicationChunksAreFoundBySignatureAndOverwritten) {
    TempFolder folder;
    ByteWriter first, second;
    first.Tag("abcd").Raw(Data({1, 2, 3}));
    second.Tag("wxyz").Raw(Data({4, 5, 6}));
    WriteFileBytes(folder.Path("f"), FormFile("TEST", {Chunk("APPL", first.bytes), Chunk("APPL", second.bytes), Chunk("tail", Data({9}))}));
    CFormChunkFile file(folder.Spec("f"));
    ASSERT_EQ(file.OpenFile(false, fsRdWrPerm), noErr);
    HandleHolder chunk;
    ASSERT_EQ(file.ReadApplChunk(FourCC("wxyz"), &chunk.h), noErr);
    ASSERT_EQ(ChunkHandleSize(chunk.h), 7u);
    ChunkHandleData(chunk.h)[6] = 0x66;
    ASSERT_EQ(file.WriteApplChunk(FourCC("wxyz"), &chunk.h), noErr);

    CFormChunkFile again(folder.Spec("f"));
    HandleHolder reread, tail;
    ASSERT_EQ(again.ReadApplChunk(FourCC("wxyz"), &reread.h), noErr);
    EXPECT_EQ(ChunkHandleData(reread.h)[6], 0x66);
    // The chunk after the rewritten one is still found, so the rewrite kept the file's layout.
    ASSERT_EQ(again.ReadFormSubChunk(FourCC("tail"), &tail.h), noErr);

    ReportedFailures shown(again.Failures());
    HandleHolder missing;
    EXPECT_EQ(again.ReadApplChunk(FourCC("none"), &missing.h), eofErr);
    EXPECT_NE(shown.Text().find("CFormChunkFile::ReadApplChunk - Chunk not found"), std::string::npos);
}

// The handle is one byte shorter than the chunk on disk, so the write is refused with 1 and a
// message.
TEST(ChunkFile, OverwritingNeedsTheSameIdAndSize) {
    TempFolder folder;
    ByteWriter appl;
    appl.Tag("abcd").Raw(Data({1, 2}));
    WriteFileBytes(folder.Path("f"), FormFile("TEST", {Chunk("APPL", appl.bytes)}));
    CFormChunkFile file(folder.Spec("f"));
    ASSERT_EQ(file.OpenFile(false, fsRdWrPerm), noErr);
    HandleHolder chunk;
    ASSERT_EQ(file.ReadApplChunk(FourCC("abcd"), &chunk.h), noErr);
    SetHandleSize(chunk.h, GetHandleSize(chunk.h) - 1);  // the header still claims 6 bytes
    ReportedFailures shown(file.Failures());
    EXPECT_EQ(file.WriteApplChunk(FourCC("abcd"), &chunk.h), 1);
    EXPECT_NE(shown.Text().find("CChunkFile::WriteNextChunk - Chunks do not match"), std::string::npos);
}
