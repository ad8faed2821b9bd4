// The string helpers of the utility library, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "foundation/utilities/StringUtils.h"

namespace {

// The length is kept in one byte, so every text given here is at most 255 bytes long.
struct P {  // a Str255 made from text
    Str255 s{};
    explicit P(const std::string& text) {
        s[0] = UInt8(text.size());
        std::copy(text.begin(), text.end(), s + 1);
    }
    std::string Text() const { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
};

TEST(UtilityStrings, JoinCutsAt255) {
    P dst(std::string(200, 'a'));
    const std::string second = std::string(55, 'b') + std::string(45, 'c');
    // 200 + 100 bytes would be 300. Only 255 fit, so the first 55 of the second string ('b's) are
    // kept and all 45 'c's are dropped.
    StringJoin(dst.s, P(second).s);
    EXPECT_EQ(dst.Text(), std::string(200, 'a') + std::string(55, 'b'));
}

// Positions are 1-based. 0 and 4 leave "abc" unchanged, while 1 inserts into an empty string and 2
// does not. When the result would pass 255, the tail of the original string is lost: 245 + 10
// keeps all of ins and drops "12345".
TEST(UtilityStrings, InsertSubstring) {
    const std::string s250(250, 'x');
    struct Case {
        const char* what;
        std::string s, ins;
        SInt16 pos;
        std::string expected;
    } cases[] = {
        {"position 0", "abc", "Z", 0, "abc"},
        {"empty ins", "abc", "", 2, "abc"},
        {"past the end", "abc", "Z", 4, "abc"},
        {"into the middle", "ace", "b", 2, "abce"},
        {"in front", "bc", "a", 1, "abc"},
        {"empty string at 1", "", "hello", 1, "hello"},
        {"empty string at 2", "", "hello", 2, ""},
        {"full ins into an empty string", "", std::string(255, 'i'), 1, std::string(255, 'i')},
        {"10 into 250 drops the last 5 of s", s250.substr(0, 245) + "12345", "0123456789", 1,
         "0123456789" + s250.substr(0, 245)},
    };
    for (const Case& c : cases) {
        P s(c.s);
        InsertSubstring(s.s, P(c.ins).s, c.pos);
        EXPECT_EQ(s.Text(), c.expected) << c.what;
    }
}

// The return value is the 1-based position of the first match, or 0 when find is empty, longer
// than s or absent. Only that first occurrence is replaced.
TEST(UtilityStrings, ReplaceSubstring) {
    struct Case {
        std::string s, find, repl;
        SInt16 position;
        std::string expected;
    } cases[] = {
        {"abcabc", "bc", "X", 2, "aXabc"},
        {"abc", "bc", "XYZ", 2, "aXYZ"},  // find ended s: appended
        {"abc", "abc", "", 1, ""},
        {"abc", "", "X", 0, "abc"},
        {"abc", "abcd", "X", 0, "abc"},
        {"abc", "x", "Y", 0, "abc"},
        {"a  b", "  ", " ", 2, "a b"},
        {std::string(250, 'a').append("end"), "end", std::string(10, 'Z'), 251, std::string(250, 'a').append("ZZZZZ")},
    };
    for (const Case& c : cases) {
        P s(c.s);
        EXPECT_EQ(ReplaceSubstring(s.s, P(c.find).s, P(c.repl).s), c.position) << c.s << " / " << c.find;
        EXPECT_EQ(s.Text(), c.expected) << c.s << " / " << c.find;
    }
}

// The rank is -1, 0 or 1. An empty string sorts first unless emptyLast is set, and then it sorts
// last. A proper prefix sorts before the longer string.
TEST(UtilityStrings, RankString) {
    struct Case {
        std::string a, b;
        bool emptyLast;
        SInt16 rank;
    } cases[] = {
        {"", "a", false, -1}, {"", "a", true, 1},  {"a", "", true, -1}, {"", "", true, 0},
        {"ab", "a", false, 1}, {"a", "ab", true, -1}, {"abc", "abd", false, -1},
        {"\xC3", "z", false, 1},  // bytes compare unsigned
        {"same", "same", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RankString(P(c.a).s, P(c.b).s, c.emptyLast), c.rank) << c.a << " vs " << c.b;
}

TEST(UtilityStrings, ClipKeepUpperMatch) {
    struct Case {
        std::string s, expected;
    } clips[] = {{"  ", ""}, {"a b  ", "a b"}, {"", ""}, {" a", " a"}};
    for (const Case& c : clips) {
        P s(c.s);
        ClipString(s.s);
        EXPECT_EQ(s.Text(), c.expected) << '"' << c.s << '"';
    }
    struct KeepCase {
        std::string s, set, expected;
    } keeps[] = {{"a-b (c)!", "abc ()", "ab (c)"}, {"abc", "", ""}, {"", "abc", ""}, {"aXa", "a", "aa"}};
    for (const KeepCase& c : keeps) {
        P s(c.s);
        StringKeep(s.s, P(c.set).s);
        EXPECT_EQ(s.Text(), c.expected) << c.s;
    }
    P upper("abz AZ {}\xE9");
    StringUpper(upper.s);
    // Only ASCII a to z are raised. '{' (just after 'z') and the byte 0xE9 pass through unchanged.
    EXPECT_EQ(upper.Text(), "ABZ AZ {}\xE9");
    EXPECT_TRUE(StringMatch(P("Abc").s, P("Abc").s));
    // The match is case-sensitive and needs equal lengths, so "ab" does not match "abc".
    EXPECT_FALSE(StringMatch(P("Abc").s, P("abc").s));
    EXPECT_FALSE(StringMatch(P("ab").s, P("abc").s));
}

TEST(UtilityStrings, CConversions) {
    Str255 p{};
    // 300 source characters clamp to 255: p[0] is 255 and p[255] is the last byte copied.
    CToPascalStr(std::string(300, 'c').c_str(), p);  // clamps at 255
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[255], 'c');
    CToPascalStr("", p);
    EXPECT_EQ(p[0], 0);

    char c[8];
    // Three characters plus the terminator fit in the 8-byte buffer.
    PascalToCStr(P("hey").s, c);
    EXPECT_STREQ(c, "hey");

    // toUpper returns a new array allocated with new[], which the caller releases with delete[].
    char* upper = toUpper("mixed Case 1");
    EXPECT_STREQ(upper, "MIXED CASE 1");
    delete[] upper;
}

}  // namespace
