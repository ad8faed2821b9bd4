/*
 * Tests for CFString conversion: creating strings from C and Pascal strings in several encodings,
 * copying them out into fixed buffers, measuring length in UTF-16 units, and sharing constant
 * strings. Released releases its reference when it goes out of scope, so a failing ASSERT that
 * returns early still frees the string.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/corefoundation/CoreFoundation.h"

namespace {

struct Released {
    CFTypeRef ref;
    ~Released() { CFRelease(ref); }
};

TEST(CFString, ConvertsBetweenEncodings) {
    struct Case {
        const char* input;
        CFStringEncoding from;
        CFStringEncoding to;
        const char* expected;  // null: the conversion is refused
    };
    const Case cases[] = {
        {"Init", kCFStringEncodingASCII, kCFStringEncodingUTF8, "Init"},
        {"Caf\xE9", kCFStringEncodingISOLatin1, kCFStringEncodingUTF8, "Caf\xC3\xA9"},
        {"Caf\xC3\xA9", kCFStringEncodingUTF8, kCFStringEncodingISOLatin1, "Caf\xE9"},
        {"\xE2\x82\xAC", kCFStringEncodingUTF8, kCFStringEncodingISOLatin1, nullptr},  // euro sign
        {"Caf\xC3\xA9", kCFStringEncodingUTF8, kCFStringEncodingASCII, nullptr},
    };
    for (const Case& c : cases) {
        Released s{CFStringCreateWithCString(nullptr, c.input, c.from)};
        ASSERT_NE(s.ref, nullptr) << c.input;
        // The buffer is prefilled so the test can see that a refused conversion writes an empty
        // string rather than leaving the buffer as it was.
        char out[32] = "unchanged";
        Boolean ok = CFStringGetCString(static_cast<CFStringRef>(s.ref), out, sizeof out, c.to);
        // ok is turned into a bool before comparing, because Boolean is an integer type.
        EXPECT_EQ(ok != 0, c.expected != nullptr) << c.input;
        EXPECT_STREQ(out, c.expected ? c.expected : "") << c.input;
    }
}

TEST(CFString, RefusesMalformedInput) {
    const char* bad[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
    // Each text must be refused as UTF-8, so creation returns null.
    for (const char* text : bad) EXPECT_EQ(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8), nullptr);
    // The byte 0x80 lies outside ASCII's 7-bit range.
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\x80", kCFStringEncodingASCII), nullptr);
    // An encoding value of 0x1234 is refused.
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "x", 0x1234), nullptr);
    // Null bytes with a nonzero length are refused rather than read.
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, nullptr, 3, kCFStringEncodingUTF8, false), nullptr);
}

TEST(CFString, LengthCountsUtf16Units) {
    Released s{CFStringCreateWithCString(nullptr, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9", kCFStringEncodingUTF8)};
    EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(s.ref)), 5);  // a, e-acute, euro, one surrogate pair
}

TEST(CFString, CopiesOutOnlyWhenTheBufferHoldsTheText) {
    CFStringRef s = CFSTR("Dorvu");
    char small[5];
    // Five characters need six bytes with the terminator, so the 5-byte buffer fails and is left
    // holding an empty string.
    EXPECT_FALSE(CFStringGetCString(s, small, sizeof small, kCFStringEncodingUTF8));
    EXPECT_STREQ(small, "");
    char exact[6];
    EXPECT_TRUE(CFStringGetCString(s, exact, sizeof exact, kCFStringEncodingUTF8));
    EXPECT_STREQ(exact, "Dorvu");

    unsigned char pascal[6];
    // A Pascal string keeps its length in the first byte, so it needs 1 + 5 = 6 bytes.
    EXPECT_TRUE(CFStringGetPascalString(s, pascal, sizeof pascal, kCFStringEncodingUTF8));
    EXPECT_EQ(pascal[0], 5);
    EXPECT_EQ(std::memcmp(pascal + 1, "Dorvu", 5), 0);
    // A capacity of 5 is one byte short, so this copy fails.
    EXPECT_FALSE(CFStringGetPascalString(s, pascal, 5, kCFStringEncodingUTF8));
}

TEST(CFString, PascalStringsKeepTheirLengthByte) {
    const unsigned char text[] = {3, 'a', 0, 'b', 'z'};  // an embedded zero, bytes beyond the length
    // The length byte 3 decides what is read: 'a', the zero byte and 'b' are taken, and 'z' is
    // not.
    Released s{CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingISOLatin1)};
    EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(s.ref)), 3);
}

TEST(CFString, ConstantStringsAreSharedAndImmortal) {
    CFStringRef a = CFSTR("same text");
    // CFSTR with the same text gives back the same object.
    EXPECT_EQ(a, CFSTR("same text"));
    // Releasing a constant string twice leaves it usable, as the type check below shows.
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(CFGetTypeID(a), CFStringGetTypeID());
    Released b{CFStringCreateWithCString(nullptr, "same text", kCFStringEncodingUTF8)};
    // A string created with the same text is equal and has the same hash, which a dictionary key
    // needs.
    EXPECT_TRUE(CFEqual(a, b.ref));
    EXPECT_EQ(CFHash(a), CFHash(b.ref));
}

}  // namespace
