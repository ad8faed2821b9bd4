/*
 * Checks that notenames turns keys into names such as C4, and typed names back into keys, under
 * two middle-C conventions: key 60 is C4 with middleC 60 and C3 with 72. Naming holds keys to
 * 1..127, parsing returns 0 for rejected text, and keys 1 to 127 must survive naming and parsing
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModelTestSupport.h"
#include "model/NoteNames.h"

namespace {

std::string Name(int key, int middleC) {
    Str255 out{};
    notenames::KeyToName(key, middleC, out);
    return modeltest::TextOf(out);
}

// The text is copied into a Pascal string because NameToKey takes a writable one and may change
// it.
int Parse(const char* text, int middleC) {
    Str255 s{};
    modeltest::SetPascalText(s, text);
    return notenames::NameToKey(s, middleC);
}

struct NameCase {
    int key;
    const char* at60;
    const char* at72;
};

TEST(NoteNames, FormatsKeysInBothMiddleCConventions) {
    // Keys below 1 are named as key 1 and keys above 127 as 127, so 0 and -5 give C#-1 and 200
    // gives G9.
    const NameCase cases[] = {
        {60, "C4", "C3"},   {61, "C#4", "C#3"}, {0, "C#-1", "C#-2"}, {1, "C#-1", "C#-2"},
        {127, "G9", "G8"},  {200, "G9", "G8"},  {12, "C0", "C-1"},   {71, "B4", "B3"},
        {-5, "C#-1", "C#-2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Name(c.key, 60), c.at60) << c.key;
        EXPECT_EQ(Name(c.key, 72), c.at72) << c.key;
    }
}

struct ParseCase {
    const char* text;
    int at60;
    int at72;
};

TEST(NoteNames, ParsesTypedTextInBothMiddleCConventions) {
    // 0 means rejected; plain digits are taken as the key in either convention, a missing octave
    // counts as octave 0, and parsing does not clamp, so G9 at 72 gives 139.
    const ParseCase cases[] = {
        {"C4", 60, 72},  {"c#4", 61, 73}, {"Bb-1", 10, 22}, {"60", 60, 60}, {"H4", 0, 0},
        {"C", 12, 24},   {"C 4", 0, 0},   {"db3", 49, 61},  {"", 0, 0},     {"E#4", 0, 0},
        {"G9", 127, 139},  {"C4x", 0, 0},
        // Flats are only the black keys: there is no Cb, Fb (nor E#, B#).
        {"Eb4", 63, 75},   {"Cb4", 0, 0},   {"Fb4", 0, 0},    {"cb4", 0, 0},  {"B#4", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parse(c.text, 60), c.at60) << c.text;
        EXPECT_EQ(Parse(c.text, 72), c.at72) << c.text;
    }
}

TEST(NoteNames, ParsingUpperCasesTheFirstLetterInPlace) {
    Str255 s{3, 'd', 'b', '3'};
    EXPECT_EQ(notenames::NameToKey(s, 60), 49);
    EXPECT_EQ(s[1], 'D');
}

TEST(NoteNames, EveryKeyRoundTripsThroughItsName) {
    for (int middleC : {60, 72}) {
        // Key 0 is left out because it is named as key 1.
        for (int key = 1; key <= 127; ++key) {
            Str255 s{};
            notenames::KeyToName(key, middleC, s);
            EXPECT_EQ(notenames::NameToKey(s, middleC), key) << key << " " << middleC;
        }
    }
}

TEST(NoteNames, ClampKeepsKeysInRange) {
    EXPECT_EQ(notenames::ClampKey(0), 1);
    EXPECT_EQ(notenames::ClampKey(-40), 1);
    EXPECT_EQ(notenames::ClampKey(64), 64);
    EXPECT_EQ(notenames::ClampKey(300), 127);
}

}  // namespace
