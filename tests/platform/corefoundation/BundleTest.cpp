/*
 * Tests bundle registration in the CoreFoundation emulation: lookup by identifier, version and
 * identifier queries, that the first registration wins, and opening a bundle's built-in resources
 * through the resource map. The second test covers null and invalid input.
 */
#include <gtest/gtest.h>

#include "platform/corefoundation/CoreFoundation.h"

namespace {

// A length-prefixed string: the first byte counts the five characters after it.
const unsigned char kGreeting[] = {5, 'H', 'e', 'l', 'l', 'o'};
const BuiltInResource kResources[] = {{FourCC("STR "), 30123, "greeting", kGreeting, sizeof kGreeting}};

TEST(CFBundle, RegisteredBundleIsFoundByIdentifierAndOpensItsResources) {
    CFBundleRef bundle = CFBundleRegister({"org.dorvu.test.bundle", 0x03738000, kResources, 1, false});
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("org.dorvu.test.bundle")), bundle);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("org.dorvu.test.missing")), nullptr);
    EXPECT_EQ(CFBundleGetVersionNumber(bundle), 0x03738000u);
    EXPECT_TRUE(CFEqual(CFBundleGetIdentifier(bundle), CFSTR("org.dorvu.test.bundle")));
    // Registering again keeps the first registration.
    EXPECT_EQ(CFBundleRegister({"org.dorvu.test.bundle", 1, nullptr, 0, false}), bundle);
    EXPECT_EQ(CFBundleGetVersionNumber(bundle), 0x03738000u);

    SInt16 refNum = CFBundleOpenBundleResourceMap(bundle);
    // Opening the map returns the built-in resource file and makes it the current one, so the
    // Get1Resource call below searches it.
    EXPECT_EQ(refNum, BuiltInResFile());
    EXPECT_EQ(CurResFile(), refNum);
    Handle h = Get1Resource(FourCC("STR "), 30123);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ((*h)[0], 5);
    ReleaseResource(h);
    // The map is closed with the same reference number its open returned.
    CFBundleCloseBundleResourceMap(bundle, refNum);
}

TEST(CFBundle, UnknownOrMissingBundlesAnswerNothing) {
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(nullptr), nullptr);
    EXPECT_EQ(CFBundleOpenBundleResourceMap(nullptr), -1);
    EXPECT_EQ(CFBundleGetVersionNumber(nullptr), 0u);
    EXPECT_EQ(CFBundleRegister({nullptr, 0, nullptr, 0, false}), nullptr);
    // A malformed identifier is refused just as a missing one is.
    EXPECT_EQ(CFBundleRegister({"\xFF", 0, nullptr, 0, false}), nullptr);
}

}  // namespace
