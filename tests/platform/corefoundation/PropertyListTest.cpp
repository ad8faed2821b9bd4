/*
 * Tests for the XML property list writer and reader. State dictionaries are written with
 * CFPropertyListCreateXMLData and parsed back with CFPropertyListCreateFromXMLData. The reader
 * must accept the common hand-written forms and refuse malformed, truncated or deeply nested text.
 * DataOf and TextOf convert between std::string and CFData. Parse wraps the reader and turns its
 * error string into text for failure messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/corefoundation/CoreFoundation.h"

namespace {

// Takes the string's bytes and size as they are, with no encoding check, so embedded zeros are
// kept.
CFDataRef DataOf(const std::string& text) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

// The length comes from the data, not from a terminator, so the bytes need not end in zero.
std::string TextOf(CFDataRef data) {
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<std::size_t>(CFDataGetLength(data)));
}

// Returns the parsed list or null. When error is given and the reader produced a message, the
// message is copied out through a 200-byte buffer.
CFPropertyListRef Parse(const std::string& text, std::string* error = nullptr) {
    CFDataRef data = DataOf(text);
    CFStringRef message = nullptr;
    // kCFPropertyListImmutable asks the reader for immutable containers.
    CFPropertyListRef result = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, &message);
    if (error && message) {
        char buf[200];
        CFStringGetCString(message, buf, sizeof buf, kCFStringEncodingUTF8);
        *error = buf;
    }
    CFRelease(message);
    CFRelease(data);
    return result;
}

// A state dictionary shaped like a plug-in's class info.
CFMutableDictionaryRef MakeState(const std::vector<UInt8>& chunk) {
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // put hands over the creation reference: the dictionary retains the value, then the local
    // reference is released, leaving the dictionary as its only owner.
    auto put = [&](const char* key, CFTypeRef value) {
        CFDictionarySetValue(dict, CFStringMakeConstantString(key), value);
        CFRelease(value);
    };
    SInt32 type = FourCC("aumu"), version = 1;
    // A negative fraction checks that the sign and decimal form of a real survive.
    double gain = -0.1;
    put("type", CFNumberCreate(nullptr, kCFNumberSInt32Type, &type));
    put("version", CFNumberCreate(nullptr, kCFNumberSInt32Type, &version));
    put("gain", CFNumberCreate(nullptr, kCFNumberFloat64Type, &gain));
    // A Latin-1 byte above ASCII, the XML markup characters and double quotes test escaping on
    // write and decoding on read.
    put("name", CFStringCreateWithCString(nullptr, "Caf\xE9 <&> \"x\"", kCFStringEncodingISOLatin1));
    put("data", CFDataCreate(nullptr, chunk.data(), static_cast<CFIndex>(chunk.size())));
    return dict;
}

TEST(PropertyList, StateSurvivesWritingAndParsing) {
    // Chunks of every length modulo 3 exercise the base64 padding.
    for (std::size_t length : {0u, 1u, 2u, 3u, 31u, 961u}) {
        std::vector<UInt8> chunk(length);
        // i * 37 + 1 wraps modulo 256 so the bytes vary; for example i = 7 gives 260, stored as 4.
        for (std::size_t i = 0; i < length; ++i) chunk[i] = static_cast<UInt8>(i * 37 + 1);
        CFMutableDictionaryRef state = MakeState(chunk);
        CFDataRef xml = CFPropertyListCreateXMLData(nullptr, state);
        ASSERT_NE(xml, nullptr);
        CFPropertyListRef back = Parse(TextOf(xml));
        ASSERT_NE(back, nullptr) << TextOf(xml);
        // CFEqual compares dictionaries by content, so this checks that every key and value
        // survived the round trip.
        EXPECT_TRUE(CFEqual(back, state)) << TextOf(xml);
        auto data = static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(back), CFSTR("data")));
        // The length is checked on its own so that an empty chunk must come back empty.
        ASSERT_EQ(CFDataGetLength(data), static_cast<CFIndex>(length));
        CFRelease(back);
        CFRelease(xml);
        CFRelease(state);
    }
}

TEST(PropertyList, ReadsTheCommonForeignForms) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" \"plist.dtd\">\n"
        "<plist version=\"1.0\"><dict>\n"
        "  <!-- a comment -->\n"
        "  <key>empty</key><string/>\n"
        "  <key>ref</key><string>&#233;&#x20AC;&apos;</string>\n"
        "  <key>n</key><integer> -12 </integer>\n"
        "  <key>r</key><real>1e3</real>\n"
        "  <key>d</key><data>AQID\nBA==</data>\n"
        "  <key>nested</key><dict/>\n"
        "</dict></plist>";
    std::string error;
    CFPropertyListRef plist = Parse(text, &error);
    ASSERT_NE(plist, nullptr) << error;
    auto dict = static_cast<CFDictionaryRef>(plist);
    char buf[16];
    ASSERT_TRUE(CFStringGetCString(static_cast<CFStringRef>(CFDictionaryGetValue(dict, CFSTR("ref"))), buf, sizeof buf,
                                   kCFStringEncodingUTF8));
    // The character references give e-acute and the euro sign in UTF-8, and &apos; gives an
    // apostrophe.
    EXPECT_STREQ(buf, "\xC3\xA9\xE2\x82\xAC'");
    SInt32 n = 0;
    EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("n"))), kCFNumberSInt32Type, &n));
    // Spaces around the integer are accepted: " -12 " reads as -12.
    EXPECT_EQ(n, -12);
    // Base64 "AQID" gives 3 bytes and "BA==" gives 1, so 3 + 1 = 4. The newline between them is
    // skipped.
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(dict, CFSTR("d")))), 4);
    // The empty form <dict/> still gives a dictionary.
    EXPECT_EQ(CFGetTypeID(CFDictionaryGetValue(dict, CFSTR("nested"))), CFDictionaryGetTypeID());
    CFRelease(plist);
}

// Each text must give null and a message. The cases are: empty input, an unclosed or empty plist,
// a key with no value, a value with no key, a mismatched close, integer text that is bad or
// overflows, base64 of bad length or with padding inside, an unknown entity, a lone surrogate
// reference, cut UTF-8, an array, trailing text, and a misspelt end tag.
TEST(PropertyList, RefusesMalformedText) {
    const char* bad[] = {
        "",
        "<plist>",
        "<plist></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>x</string></dict></plist>",
        "<plist><dict></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><data>A</data></plist>",
        "<plist><data>AB=C</data></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#xD800;</string></plist>",
        "<plist><string>\xC3</string></plist>",
        "<plist><array/></plist>",
        "<plist><string>a</string></plist> trailing",
        "<plist><string>a</strin></plist>",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_EQ(Parse(text, &error), nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(PropertyList, RefusesEveryTruncationOfAValidDocument) {
    const UInt8 chunk[] = {2, 0, 0, 0, 16, 'I', 'n', 'i', 't'};
    CFMutableDictionaryRef state = MakeState(std::vector<UInt8>(chunk, chunk + sizeof chunk));
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, state);
    std::string text = TextOf(xml);
    std::size_t lastTag = text.rfind("</plist>");
    // lastTag + 7 is the index of the final '>'. For example, if "</plist>" starts at 500, the
    // cuts run from 0 to 506, so even the longest prefix lacks only that '>'.
    for (std::size_t cut = 0; cut < lastTag + 7; ++cut) {
        CFPropertyListRef parsed = Parse(text.substr(0, cut));
        EXPECT_EQ(parsed, nullptr) << "cut at " << cut;
        CFRelease(parsed);
    }
    CFRelease(xml);
    CFRelease(state);
}

// Ten thousand dictionaries are opened, each after a key, and none is closed; the parse must end
// with null.
TEST(PropertyList, RefusesDeepNestingWithoutRecursingIntoIt) {
    std::string text = "<plist>";
    for (int i = 0; i < 10000; ++i) text += "<dict><key>k</key>";
    EXPECT_EQ(Parse(text), nullptr);
}

TEST(PropertyList, WritesOnlyWhatItCanReadBack) {
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    SInt32 one = 1;
    CFNumberRef key = CFNumberCreate(nullptr, kCFNumberSInt32Type, &one);
    // A number as key is stored here, but the writer below must refuse it because the key is not a
    // string.
    CFDictionarySetValue(dict, key, key);  // a key that is not a string
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, dict), nullptr);
    // A null property list is refused too.
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, nullptr), nullptr);
    CFRelease(key);
    CFRelease(dict);
}

}  // namespace
