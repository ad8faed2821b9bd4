// Mac integer types with their Mac widths, basic records, result codes,
// four-character codes and Pascal-string literals.
#pragma once

#include <cstddef>
#include <cstdint>

using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;

using Boolean = std::uint8_t;
using OSErr = SInt16;
using OSStatus = SInt32;
using OSType = UInt32;
using ResType = UInt32;
using FourCharCode = UInt32;
using Fixed = SInt32;           // 16.16 signed
using UnsignedFixed = UInt32;   // 16.16 unsigned
using ScriptCode = SInt16;
using Size = SInt32;            // block sizes of the Memory Manager
using ResID = SInt16;
using ResAttributes = SInt16;

using Ptr = char*;
using Handle = Ptr*;

// Length-prefixed (Pascal) strings: byte 0 is the length, text is UTF-8.
using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str32 = unsigned char[33];
using Str31 = unsigned char[32];
using Str27 = unsigned char[28];
using Str15 = unsigned char[16];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;
using ConstStr63Param = const unsigned char*;
using ConstStr31Param = const unsigned char*;
using StringHandle = unsigned char**;

// Fields run v then h; both default to 0, so a Point declared without values is the origin.
struct Point {
    SInt16 v = 0;
    SInt16 h = 0;
};

// Edges run top, left, bottom, right and all default to 0, giving an empty rectangle at the
// origin.
struct Rect {
    SInt16 top = 0;
    SInt16 left = 0;
    SInt16 bottom = 0;
    SInt16 right = 0;
};

#ifndef TRUE
// Guarded so that a definition already made by another header is kept rather than redefined.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Result codes, as the Mac numbers them.
enum : OSErr {
    // The enum's underlying type is OSErr, so each code fits in 16 bits and converts to OSErr
    // implicitly.
    noErr = 0,
    userCanceledErr = -128,
    dirFulErr = -33,
    dskFulErr = -34,
    nsvErr = -35,
    ioErr = -36,
    bdNamErr = -37,
    fnOpnErr = -38,
    eofErr = -39,
    posErr = -40,
    mFulErr = -41,
    tmfoErr = -42,
    fnfErr = -43,
    wPrErr = -44,
    fLckdErr = -45,
    vLckdErr = -46,
    fBsyErr = -47,
    dupFNErr = -48,
    opWrErr = -49,
    paramErr = -50,
    rfNumErr = -51,
    gfpErr = -52,
    volOffLinErr = -53,
    permErr = -54,
    wrPermErr = -61,
    dirNFErr = -120,
    memFullErr = -108,
    nilHandleErr = -109,
    memWZErr = -111,
    memPurErr = -112,
    memLockedErr = -117,
    resNotFound = -192,
    resFNotFound = -193,
    addResFailed = -194,
    rmvResFailed = -196,
    resAttrErr = -198,
    mapReadErr = -199,
    fidNotFound = -1300,
    notAFileErr = -1302,
    diffVolErr = -1303,
    fsDataTooBigErr = -1310,
    nsDrvErr = -56,
    unimpErr = -4,
    gestaltUnknownErr = -5550,
};

// Four-character codes: the first character is the most significant byte.
constexpr OSType FourCC(const char (&s)[5]) {
    // Each byte goes through unsigned char first so that a character above 0x7F is not
    // sign-extended into the higher bytes; FourCC("nilP") yields 0x6E696C50, the value of
    // err_NilPointer.
    return (static_cast<UInt32>(static_cast<unsigned char>(s[0])) << 24) |
           (static_cast<UInt32>(static_cast<unsigned char>(s[1])) << 16) |
           (static_cast<UInt32>(static_cast<unsigned char>(s[2])) << 8) |
           static_cast<UInt32>(static_cast<unsigned char>(s[3]));
}

// Pascal-string literals: "Hello"_p is a ConstStr255Param holding 5 and "Hello".
template <std::size_t N>
struct PascalLiteral {
    // N counts the string literal's terminating NUL, so an N of 256 means 255 characters, the most
    // one length byte can hold.
    static_assert(N <= 256, "a Pascal string holds at most 255 characters");
    unsigned char data[N]{};
    consteval PascalLiteral(const char (&s)[N]) {
        // For "Hello", N is 6: data[0] becomes 5 and data[1] to data[5] get the letters; the NUL
        // is not copied.
        data[0] = static_cast<unsigned char>(N - 1);
        for (std::size_t i = 0; i + 1 < N; ++i) data[i + 1] = static_cast<unsigned char>(s[i]);
    }
};

// The literal becomes a template parameter object with static storage duration, so the returned
// pointer stays valid for the whole program.
template <PascalLiteral L>
constexpr ConstStr255Param operator""_p() {
    return L.data;
}
