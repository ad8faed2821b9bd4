// Text utilities, clocks, Gestalt, 'snd ' header offsets and LException.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/carbon/Endian.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Sound.h"
#include "platform/carbon/TextUtils.h"

namespace {

// Copies as many bytes as the length byte names. No terminator is used or needed.
std::string Text(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Builds a length-prefixed string with the size in byte 0 and the text after it, which is the form
// StringToNum takes.
std::vector<unsigned char> Pascal(const std::string& s) {
    std::vector<unsigned char> p(s.size() + 1);
    p[0] = static_cast<unsigned char>(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

}  // namespace

TEST(TextUtils, NumToStringFormatsSignedDecimal) {
    const std::pair<SInt32, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {-42, "-42"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& [number, expected] : cases) {
        Str255 text;
        NumToString(number, text);
        EXPECT_EQ(Text(text), expected);
    }
}

// Parsing stops at the first non-digit, so "12ab3" gives 12 and a leading letter gives 0. Overflow
// wraps modulo 2^32: 2147483648 becomes -2147483648, and 4294967297 (2^32 + 1) becomes 1.
TEST(TextUtils, StringToNumReadsSignAndDigitsOnly) {
    const std::pair<const char*, SInt32> cases[] = {
        {"", 0},          {"123", 123},   {"-45", -45},    {"+9", 9},
        {"12ab3", 12},    {"x12", 0},     {"-", 0},        {"2147483648", -2147483647 - 1},
        {"4294967297", 1}, {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases) {
        // Starting at 99 shows that every case writes the result, including 0 for the empty string
        // and "-".
        SInt32 number = 99;
        StringToNum(Pascal(text).data(), &number);
        EXPECT_EQ(number, expected) << '"' << text << '"';
    }
}

TEST(TextUtils, RandomIsTheQuickDrawGenerator) {
    // From seed 1 the seed becomes 16807, then 16807 × 16807 = 282475249. Random returns the low
    // 16 bits as signed, 0x3AF1 = 15089.
    qd_randSeed = 1;
    EXPECT_EQ(Random(), 16807);
    EXPECT_EQ(qd_randSeed, 16807);
    EXPECT_EQ(Random(), SInt16(282475249 & 0xFFFF));
    EXPECT_EQ(qd_randSeed, 282475249);
    // Ten thousand draws show the value -32768 is never returned.
    for (int i = 0; i < 10000; ++i) EXPECT_NE(Random(), -32768);
}

TEST(TextUtils, ClocksCountFrom1904AndAt60Hz) {
    UInt32 secs = 0;
    GetDateTime(&secs);
    // Adds the seconds between 1904 and the Unix epoch. The tolerance allows up to 14 hours of
    // local zone offset plus 5 seconds of slack.
    const long long fromUnix = static_cast<long long>(std::time(nullptr)) + 2082844800LL;
    EXPECT_LE(std::llabs(static_cast<long long>(secs) - fromUnix), 14 * 3600 + 5);  // local time zone
    UInt32 first = TickCount();
    // TickCount may stand still between two calls but must not go backwards.
    EXPECT_GE(TickCount(), first);
}

namespace {
SInt16 gBeeped = 0;
void RecordBeep(SInt16 duration) { gBeeped = duration; }
}  // namespace

TEST(TextUtils, SysBeepGoesToTheInstalledHook) {
    SetSysBeepHook(RecordBeep);
    SysBeep(60);
    EXPECT_EQ(gBeeped, 60);
    // The hook is reset so that later SysBeep calls in other tests do not write gBeeped.
    SetSysBeepHook(nullptr);
}

// The application's start-up checks read these answers.
TEST(TextUtils, GestaltDescribesASystemThatPassesTheStartUpChecks) {
    SInt32 response = 0;
    ASSERT_EQ(Gestalt(gestaltFindFolderAttr, &response), noErr);
    EXPECT_TRUE(response & (1 << gestaltFindFolderPresent));
    ASSERT_EQ(Gestalt(gestaltFSAttr, &response), noErr);
    EXPECT_TRUE(response & (1 << gestaltHasFSSpecCalls));
    ASSERT_EQ(Gestalt(gestaltSoundAttr, &response), noErr);
    EXPECT_TRUE(response & (1 << 7));  // 16-bit sound: 44100 Hz by default
    ASSERT_EQ(Gestalt(gestaltQuickTimeVersion, &response), noErr);
    // The QuickTime version is decoded as BCD: the top byte holds the major version as two digits
    // and the next nibble the minor. For example 0x06500000 gives 6.5.
    const int major = (UInt32(response) >> 24 >> 4) * 10 + ((UInt32(response) >> 24) & 0xF);
    const int minor = (UInt32(response) >> 20) & 0xF;
    EXPECT_TRUE(major > 6 || (major == 6 && minor >= 5));
    EXPECT_GT(SndSoundManagerVersion().majorRev, 2);
    // An unknown selector fails with gestaltUnknownErr instead of answering.
    EXPECT_EQ(Gestalt(FourCC("nope"), &response), gestaltUnknownErr);
}

namespace {

Handle SoundResource(const std::vector<UInt8>& bytes) {
    Handle h = nullptr;
    // Copies the bytes into a new handle of the same size.
    PtrToHand(bytes.data(), &h, SInt32(bytes.size()));
    return h;
}

// Format 1 with one data format and one buffer command whose offset is 20,
// followed by a 22-byte header; format 2 with one sound command.
std::vector<UInt8> Format1() {
    const UInt8 commands[] = {0, 1, 0, 1, 0, 5, 0, 0, 0, 0x80, 0, 1, 0x80, 81, 0, 0, 0, 0, 0, 20};
    std::vector<UInt8> b(sizeof commands + 22, 0);
    std::memcpy(b.data(), commands, sizeof commands);
    return b;
}
std::vector<UInt8> Format2() {
    const UInt8 commands[] = {0, 2, 0, 0, 0, 1, 0x80, 80, 0, 0, 0, 0, 0, 14};
    std::vector<UInt8> b(sizeof commands + 22, 0);
    std::memcpy(b.data(), commands, sizeof commands);
    return b;
}

// Cuts a sound resource to its first size bytes to make truncated cases.
std::vector<UInt8> Prefix(std::vector<UInt8> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

}  // namespace

TEST(SoundHeaders, OffsetsOfFormat1And2AreCheckedAgainstTheHandle) {
    using Bytes = std::vector<UInt8>;
    const struct {
        const char* what;
        Bytes bytes;
        OSErr result;
        SInt32 offset;
    } cases[] = {
        {"format 1", Format1(), noErr, 20},
        {"format 2", Format2(), noErr, 14},
        {"header cut short", Prefix(Format1(), 41), badFormat, 0},
        {"commands cut short", Prefix(Format1(), 16), badFormat, 0},
        {"data formats beyond the end", Bytes{0, 1, 0xFF, 0xFF, 0, 0}, badFormat, 0},
        {"unknown format", Bytes{0, 3, 0, 0, 0, 0}, badFormat, 0},
        {"empty", Bytes{}, badFormat, 0},
        {"no sound command", Bytes{0, 2, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0}, badFormat, 0},
    };
    for (const auto& c : cases) {
        Handle h = SoundResource(c.bytes);
        // Starting at -1 shows that offset is written even on failure, with 0.
        SInt32 offset = -1;
        EXPECT_EQ(GetSoundHeaderOffset(h, &offset), c.result) << c.what;
        EXPECT_EQ(offset, c.offset) << c.what;
        DisposeHandle(h);
    }
    Bytes lying = Format2();
    // Bytes 10 to 13 of Format2 hold the command's offset, here set far past the 36-byte handle,
    // so it must be refused.
    endian::StoreBE32(&lying[10], 0x7FFFFFF0);
    Handle h = SoundResource(lying);
    SInt32 offset = 0;
    EXPECT_EQ(GetSoundHeaderOffset(h, &offset), badFormat);
    DisposeHandle(h);
    // A null handle gives its own error, nilHandleErr, not badFormat.
    EXPECT_EQ(GetSoundHeaderOffset(nullptr, &offset), nilHandleErr);
}

TEST(LExceptionText, WhatNamesTheCodeReadably) {
    EXPECT_STREQ(LException(err_NilPointer).what(), "error 'nilP'");
    EXPECT_STREQ(LException(-43).what(), "error -43");
    EXPECT_STREQ(LException(1, "Could not load"_p).what(), "Could not load (error 1)");
    // ThrowIfOSErr_ must throw an LException carrying the code. FAIL catches the case where it
    // returns normally.
    try {
        ThrowIfOSErr_(fnfErr);
        FAIL();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), fnfErr);
    }
}
