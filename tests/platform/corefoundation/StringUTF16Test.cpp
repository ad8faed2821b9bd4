// UTF-16 external representations: a byte-order mark and the machine's order
// out, either order in, surrogate pairs kept, broken ones refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/corefoundation/CoreFoundation.h"

namespace {

std::string Utf8(CFStringRef s) {
    char buffer[64] = {};
    if (s == nullptr || !CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<none>";
    return buffer;
}

std::string FromUTF16(const std::vector<UInt8>& bytes, bool external = true) {
    CFStringRef s = CFStringCreateWithBytes(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()),
                                            kCFStringEncodingUnicode, external);
    const std::string text = Utf8(s);
    if (s != nullptr) CFRelease(s);
    return text;
}

TEST(CFStringUTF16, ReadsEitherOrderAndRefusesBrokenText) {
    struct Case {
        std::vector<UInt8> bytes;
        const char* expected;
    };
    const Case cases[] = {
        {{0xFE, 0xFF, 0, 'h', 0, 'w'}, "hw"},
        {{0xFF, 0xFE, 'h', 0, 'w', 0}, "hw"},
        {{0, 'h', 0, 'w'}, "hw"},                                         // no mark: big-endian
        {{0xFE, 0xFF, 0x00, 0xE9}, "\xC3\xA9"},                           // é
        {{0xFE, 0xFF, 0xD8, 0x3C, 0xDF, 0xB9}, "\xF0\x9F\x8E\xB9"},       // a surrogate pair
        {{0xFE, 0xFF, 0xD8, 0x3C}, "<none>"},                             // high half alone
        {{0xFE, 0xFF, 0xDF, 0xB9, 0, 'a'}, "<none>"},                     // low half first
        {{0xFE, 0xFF, 0, 'h', 0}, "<none>"},                              // odd length
    };
    for (const Case& c : cases) EXPECT_EQ(FromUTF16(c.bytes), c.expected);
}

TEST(CFStringUTF16, ExternalRepresentationReadsBackAsTheSameText) {
    CFStringRef original = CFStringCreateWithCString(nullptr, "JACK: syst\xC3\xA8me \xF0\x9F\x8E\xB9", kCFStringEncodingUTF8);
    ASSERT_NE(original, nullptr);
    CFDataRef data = CFStringCreateExternalRepresentation(nullptr, original, kCFStringEncodingUnicode, 0);
    ASSERT_NE(data, nullptr);
    const UInt8* p = CFDataGetBytePtr(data);
    ASSERT_EQ(CFDataGetLength(data), 2 + 2 * CFStringGetLength(original));
    EXPECT_EQ(p[0] | p[1] << 8, 0xFEFF);  // the mark, in this machine's order
    CFStringRef back = CFStringCreateWithBytes(nullptr, p, CFDataGetLength(data), kCFStringEncodingUnicode, true);
    EXPECT_TRUE(CFEqual(back, original));
    CFRelease(back);
    CFRelease(data);

    // One-byte encodings refuse what they cannot hold unless a loss byte stands in.
    EXPECT_EQ(CFStringCreateExternalRepresentation(nullptr, original, kCFStringEncodingASCII, 0), nullptr);
    data = CFStringCreateExternalRepresentation(nullptr, original, kCFStringEncodingASCII, '?');
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), CFDataGetLength(data)),
              "JACK: syst?me ?");
    CFRelease(data);
    CFRelease(original);
}

}  // namespace
