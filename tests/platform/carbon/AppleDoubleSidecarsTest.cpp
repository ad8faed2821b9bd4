/*
 * Checks AppleDouble sidecars, the "._" files that hold a file's Finder info and resource fork.
 * BuildAppleDouble and ParseAppleDouble round-trip the version-2 layout, and ParseAppleDouble
 * refuses bytes whose counts, offsets or lengths lie. The file-level calls accept a sidecar that
 * is either AppleDouble or a bare resource fork. Adding Finder info rewrites the sidecar as
 * AppleDouble and keeps the fork, a sidecar that cannot be parsed is never overwritten, and a
 * sidecar left empty is removed. MakeResourceFork builds the smallest fork that carries one
 * resource, used as payload throughout. The last test round-trips a Sound Designer II file through
 * libsndfile.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Endian.h"
#include "tests/platform/carbon/FilesFixture.h"

namespace {

// A small resource fork with one 'STR ' resource: header, data, map.
std::vector<UInt8> MakeResourceFork(const std::string& text) {
    // The data section holds one resource: a 4-byte big-endian length, then the text. "hello"
    // takes 9 bytes.
    std::vector<UInt8> data(4 + text.size());
    endian::StoreBE32(data.data(), UInt32(text.size()));
    std::memcpy(data.data() + 4, text.data(), text.size());
    // A 50-byte map: a 28-byte header whose first 16 bytes repeat the fork header, a 2-byte type
    // count, one 8-byte type entry and one 12-byte reference entry. Both counts are stored minus
    // one, so 0 means one.
    std::vector<UInt8> map(28 + 2 + 8 + 12, 0);
    endian::StoreBE16(map.data() + 24, 28);                 // type list offset
    endian::StoreBE16(map.data() + 26, UInt16(map.size()));  // name list offset (no names)
    endian::StoreBE16(map.data() + 28, 0);                   // one type
    endian::StoreBE32(map.data() + 30, FourCC("STR "));
    endian::StoreBE16(map.data() + 34, 0);                   // one resource
    endian::StoreBE16(map.data() + 36, 10);                  // its reference from the type list
    endian::StoreBE16(map.data() + 38, 1000);
    // Name offset 0xFFFF: the resource has no name.
    endian::StoreBE16(map.data() + 40, 0xFFFF);
    // The fork header fills the first 256 bytes. It gives the data offset (256), the map offset
    // (256 + data size), then both lengths. For "hello" the map starts at 265 and the fork is 315
    // bytes long.
    std::vector<UInt8> fork(256, 0);
    fork.reserve(256 + data.size() + map.size());
    endian::StoreBE32(fork.data(), 256);
    endian::StoreBE32(fork.data() + 4, UInt32(256 + data.size()));
    endian::StoreBE32(fork.data() + 8, UInt32(data.size()));
    endian::StoreBE32(fork.data() + 12, UInt32(map.size()));
    std::memcpy(map.data(), fork.data(), 16);
    fork.insert(fork.end(), data.begin(), data.end());
    fork.insert(fork.end(), map.begin(), map.end());
    return fork;
}

using AppleDouble = CarbonFilesFixture;

}  // namespace

TEST(AppleDoubleFormat, BuildsTheVersion2LayoutAndParsesItBack) {
    AppleDoubleContents contents;
    contents.hasFinderInfo = true;
    contents.finderInfo.fdType = FourCC("DRIN");
    contents.finderInfo.fdCreator = FourCC("Drvu");
    contents.finderInfo.fdFlags = 0x0100;
    contents.resourceFork = MakeResourceFork("hello");
    std::vector<UInt8> bytes = BuildAppleDouble(contents);

    EXPECT_EQ(endian::LoadBE32(&bytes[0]), 0x00051607u);
    EXPECT_EQ(endian::LoadBE32(&bytes[4]), 0x00020000u);
    // The header is 26 bytes, followed by 12-byte descriptors (id, offset, length). With two
    // entries, the first payload starts at 26 + 2 × 12 = 50.
    ASSERT_EQ(endian::LoadBE16(&bytes[24]), 2);
    EXPECT_EQ(endian::LoadBE32(&bytes[26]), 9u);   // Finder info first,
    EXPECT_EQ(endian::LoadBE32(&bytes[30]), 50u);
    EXPECT_EQ(endian::LoadBE32(&bytes[34]), 32u);
    // The resource fork comes right after the 32 bytes of Finder info: 50 + 32 = 82.
    EXPECT_EQ(endian::LoadBE32(&bytes[38]), 2u);   // then the resource fork
    EXPECT_EQ(endian::LoadBE32(&bytes[42]), 82u);
    EXPECT_EQ(endian::LoadBE32(&bytes[46]), UInt32(contents.resourceFork.size()));
    EXPECT_EQ(endian::LoadBE32(&bytes[50]), FourCC("DRIN"));
    EXPECT_EQ(endian::LoadBE32(&bytes[54]), FourCC("Drvu"));

    AppleDoubleContents parsed;
    ASSERT_TRUE(ParseAppleDouble(bytes.data(), bytes.size(), parsed));
    EXPECT_TRUE(parsed.hasFinderInfo);
    EXPECT_EQ(parsed.finderInfo.fdType, FourCC("DRIN"));
    EXPECT_EQ(parsed.finderInfo.fdCreator, FourCC("Drvu"));
    EXPECT_EQ(parsed.finderInfo.fdFlags, 0x0100);
    EXPECT_EQ(parsed.resourceFork, contents.resourceFork);
}

TEST(AppleDoubleFormat, RefusesBytesThatLie) {
    AppleDoubleContents contents;
    contents.hasFinderInfo = true;
    contents.resourceFork = MakeResourceFork("x");
    const std::vector<UInt8> good = BuildAppleDouble(contents);
    using Bytes = std::vector<UInt8>;
    const std::pair<const char*, std::function<void(Bytes&)>> cases[] = {
        {"entry count beyond the bytes", [](Bytes& b) { endian::StoreBE16(&b[24], 0x00FF); }},
        {"fork offset beyond the end", [](Bytes& b) { endian::StoreBE32(&b[42], 0x00100000); }},
        {"fork length beyond the end", [](Bytes& b) { endian::StoreBE32(&b[46], 0xFFFFFFF0); }},
        {"Finder info shorter than FInfo", [](Bytes& b) { endian::StoreBE32(&b[34], 8); }},
        {"unknown version", [](Bytes& b) { endian::StoreBE32(&b[4], 0x00030000); }},
        {"header cut short", [](Bytes& b) { b.resize(20); }},
        {"descriptors cut short", [](Bytes& b) { b.resize(40); }},
        {"fork cut short", [](Bytes& b) { b.pop_back(); }},
    };
    // Each case spoils one field of a good copy, and parsing must fail.
    for (const auto& [what, spoil] : cases) {
        Bytes bytes = good;
        spoil(bytes);
        AppleDoubleContents parsed;
        EXPECT_FALSE(ParseAppleDouble(bytes.data(), bytes.size(), parsed)) << what;
    }
    AppleDoubleContents parsed;
    std::vector<UInt8> fork = MakeResourceFork("y");
    // Offset 12 is the map length of a bare fork. ParseAppleDouble also takes bare forks and
    // checks their map against the byte count.
    endian::StoreBE32(&fork[12], 0x10000);  // a bare fork whose map runs past the end
    EXPECT_FALSE(ParseAppleDouble(fork.data(), fork.size(), parsed));
    EXPECT_FALSE(ParseAppleDouble(nullptr, 0, parsed));
}

TEST_F(AppleDouble, ReadsABareForkSidecarAndKeepsItWhenFinderInfoIsAdded) {
    std::vector<UInt8> fork = MakeResourceFork("bare");
    // The data fork is a short WAVE header; the sidecar is a bare resource fork with no
    // AppleDouble header.
    WriteBytes("take", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    WriteBytes("._take", fork);
    std::vector<UInt8> read;
    ASSERT_EQ(ReadResourceForkOf(PathOf("take"), read), noErr);
    EXPECT_EQ(read, fork);
    FInfo info;
    // A bare fork carries no Finder info.
    EXPECT_FALSE(ReadFinderInfoOf(PathOf("take"), info));

    info.fdType = FourCC("WAVE");
    info.fdCreator = FourCC("Drvu");
    // Writing Finder info turns the sidecar into AppleDouble (the magic is checked below) without
    // losing the fork.
    ASSERT_EQ(WriteFinderInfoOf(PathOf("take"), info), noErr);
    ASSERT_EQ(ReadResourceForkOf(PathOf("take"), read), noErr);
    EXPECT_EQ(read, fork);
    EXPECT_EQ(endian::LoadBE32(ReadBytes("._take").data()), 0x00051607u);
}

TEST_F(AppleDouble, MissingEmptyAndBrokenSidecars) {
    WriteBytes("plain", {1, 2, 3});
    std::vector<UInt8> fork{9};
    // With no sidecar, reading succeeds and empties the vector, which held one byte before.
    EXPECT_EQ(ReadResourceForkOf(PathOf("plain"), fork), noErr);
    EXPECT_TRUE(fork.empty());
    // Six bytes that are neither a valid AppleDouble header nor a fork, so reading reports
    // mapReadErr.
    WriteBytes("._plain", {0, 5, 0x16, 7, 0, 2});
    EXPECT_EQ(ReadResourceForkOf(PathOf("plain"), fork), mapReadErr);
    FInfo info;
    info.fdType = FourCC("TEXT");
    EXPECT_EQ(WriteFinderInfoOf(PathOf("plain"), info), mapReadErr);  // never drops what it cannot read
    EXPECT_EQ(ReadBytes("._plain").size(), 6u);
    // Writing an empty fork replaces even an unreadable sidecar. With nothing left to keep, the
    // file is deleted rather than written.
    ASSERT_EQ(WriteResourceForkOf(PathOf("plain"), {}), noErr);  // nothing left: no sidecar
    EXPECT_FALSE(Exists("._plain"));
}

// libsndfile writes a Sound Designer II file as a data fork and a "._" sidecar
// holding the bare resource fork; it must read the same fork back from the
// AppleDouble sidecar the layer writes.
TEST_F(AppleDouble, LibsndfileReadsTheSidecarTheLayerWrites) {
    SF_INFO format{};
    format.samplerate = 44100;
    format.channels = 1;
    format.format = SF_FORMAT_SD2 | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(PathOf("tone").c_str(), SFM_WRITE, &format);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(1000, 1234);
    sf_write_short(out, samples.data(), sf_count_t(samples.size()));
    sf_close(out);

    std::vector<UInt8> fork;
    ASSERT_EQ(ReadResourceForkOf(PathOf("tone"), fork), noErr);
    ASSERT_FALSE(fork.empty());
    // libsndfile wrote its sidecar as a bare fork.
    EXPECT_NE(endian::LoadBE32(ReadBytes("._tone").data()), 0x00051607u);  // bare, as written

    std::filesystem::copy_file(PathOf("tone"), PathOf("copy"));
    // The copy gets the same fork. Adding Finder info afterwards makes its sidecar AppleDouble.
    ASSERT_EQ(WriteResourceForkOf(PathOf("copy"), fork), noErr);
    FInfo info;
    info.fdType = FourCC("Sd2f");
    info.fdCreator = FourCC("Drvu");
    ASSERT_EQ(WriteFinderInfoOf(PathOf("copy"), info), noErr);
    ASSERT_EQ(endian::LoadBE32(ReadBytes("._copy").data()), 0x00051607u);

    SF_INFO readBack{};
    // libsndfile must find the SD2 resources inside the AppleDouble sidecar to get back the rate,
    // channels and frame count.
    SNDFILE* in = sf_open(PathOf("copy").c_str(), SFM_READ, &readBack);
    ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(readBack.samplerate, 44100);
    EXPECT_EQ(readBack.channels, 1);
    EXPECT_EQ(readBack.frames, 1000);
    sf_close(in);
    std::filesystem::remove(PathOf("._copy"));  // proof that the sidecar was what it read
    EXPECT_EQ(sf_open(PathOf("copy").c_str(), SFM_READ, &readBack), nullptr);
}
