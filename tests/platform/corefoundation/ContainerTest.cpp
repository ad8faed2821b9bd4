/*
 * Tests for the dictionary, number and data containers. A dictionary made with the type callbacks
 * retains each value it stores and lets go of it when the value is replaced or removed. Numbers
 * convert between types and report lossy conversions. Data copies its bytes and refuses reads that
 * run out of range. The tests release what they create, so each retain count they check is
 * measured from a known base of one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/corefoundation/CoreFoundation.h"

namespace {

// With the type callbacks the dictionary retains what it stores and matches keys by content.
// Capacity 0 sets no fixed limit.
CFMutableDictionaryRef NewDictionary() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

TEST(CFDictionary, RetainsWhatItHoldsAndReleasesReplacedValues) {
    CFMutableDictionaryRef dict = NewDictionary();
    const UInt8 bytes[] = {1, 2, 3};
    CFDataRef first = CFDataCreate(nullptr, bytes, 3);
    CFDataRef second = CFDataCreate(nullptr, bytes, 2);
    CFDictionarySetValue(dict, CFSTR("data"), first);
    // One reference from CFDataCreate plus the one the dictionary holds: 1 + 1 = 2.
    EXPECT_EQ(CFGetRetainCount(first), 2);
    // Setting a second value under the same key replaces the first. The dictionary's hold on first
    // is dropped, and the count stays 1.
    CFDictionarySetValue(dict, CFSTR("data"), second);
    EXPECT_EQ(CFGetRetainCount(first), 1);
    EXPECT_EQ(CFDictionaryGetCount(dict), 1);

    // Keys compare by text, not by object.
    CFStringRef key = CFStringCreateWithCString(nullptr, "data", kCFStringEncodingUTF8);
    EXPECT_EQ(CFDictionaryGetValue(dict, key), second);
    CFDictionaryRemoveValue(dict, key);
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("data")), nullptr);
    // Removing the key releases second, so only the creator's reference is left.
    EXPECT_EQ(CFGetRetainCount(second), 1);

    // Stored again, so that releasing the dictionary must give back this hold.
    CFDictionarySetValue(dict, CFSTR("kept"), second);
    CFRelease(dict);  // releases what it still holds
    EXPECT_EQ(CFGetRetainCount(second), 1);
    CFRelease(key);
    CFRelease(first);
    CFRelease(second);
}

TEST(CFDictionary, RefusesNullKeysAndValuesAndForeignObjects) {
    CFMutableDictionaryRef dict = NewDictionary();
    // Neither call stores anything: a null key and a null value are both ignored, so the count
    // stays 0.
    CFDictionarySetValue(dict, nullptr, CFSTR("x"));
    CFDictionarySetValue(dict, CFSTR("x"), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(dict), 0);
    // A string is not a dictionary: every call answers as for an empty one.
    EXPECT_EQ(CFDictionaryGetCount(reinterpret_cast<CFDictionaryRef>(CFSTR("x"))), 0);
    EXPECT_EQ(CFDictionaryGetValue(reinterpret_cast<CFDictionaryRef>(CFSTR("x")), CFSTR("x")), nullptr);
    CFRelease(dict);
}

TEST(CFNumber, ConvertsAndReportsLoss) {
    SInt32 big = 70000;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &big);
    SInt16 small = 0;
    // 70000 is above SInt16's maximum of 32767, so the read reports a loss by returning false.
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt16Type, &small));
    SInt64 wide = 0;
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberSInt64Type, &wide));
    EXPECT_EQ(wide, 70000);
    double asDouble = 0;
    // Any 32-bit integer fits exactly in a double, so this conversion succeeds.
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat64Type, &asDouble));
    EXPECT_EQ(asDouble, 70000.0);
    CFRelease(n);

    double half = 2.5;
    CFNumberRef f = CFNumberCreate(nullptr, kCFNumberFloat64Type, &half);
    EXPECT_TRUE(CFNumberIsFloatType(f));
    SInt32 cut = 0;
    // Converting 2.5 to an integer drops the fraction. The call returns false but still writes the
    // truncated 2.
    EXPECT_FALSE(CFNumberGetValue(f, kCFNumberSInt32Type, &cut));
    EXPECT_EQ(cut, 2);
    CFRelease(f);

    double huge = 1e300;
    CFNumberRef h = CFNumberCreate(nullptr, kCFNumberDoubleType, &huge);
    float single = 0;
    // 1e300 is far beyond float's range of about 3.4e38. The call returns false and writes
    // infinity.
    EXPECT_FALSE(CFNumberGetValue(h, kCFNumberFloat32Type, &single));
    EXPECT_TRUE(std::isinf(single));
    SInt64 asInteger = 1;
    // 1e300 is also beyond the range of SInt64, so this conversion is refused as well.
    EXPECT_FALSE(CFNumberGetValue(h, kCFNumberSInt64Type, &asInteger));
    CFRelease(h);

    // A number type of 99 is refused: no object is made.
    EXPECT_EQ(CFNumberCreate(nullptr, static_cast<CFNumberType>(99), &big), nullptr);
}

TEST(CFData, CopiesBytesAndChecksRanges) {
    UInt8 bytes[] = {9, 8, 7, 6};
    CFDataRef d = CFDataCreate(nullptr, bytes, 4);
    // Changing the source after creation leaves the data's first byte at 9, which shows the bytes
    // were copied.
    bytes[0] = 0;
    EXPECT_EQ(CFDataGetBytePtr(d)[0], 9);
    UInt8 out[4] = {};
    CFDataGetBytes(d, CFRangeMake(2, 3), out);  // runs past the end: nothing copied
    EXPECT_EQ(out[0], 0);
    // Start 2 and length 2 cover exactly the last two bytes of four, which are 7 and 6.
    CFDataGetBytes(d, CFRangeMake(2, 2), out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 6);
    CFRelease(d);
    // A negative length is refused with null.
    EXPECT_EQ(CFDataCreate(nullptr, bytes, -1), nullptr);
    // Null bytes with length 0 still give an empty object, not null.
    CFDataRef empty = CFDataCreate(nullptr, nullptr, 0);
    EXPECT_EQ(CFDataGetLength(empty), 0);
    CFRelease(empty);
}

}  // namespace
