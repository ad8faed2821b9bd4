/*
 * Converts between MIDI key numbers and note names. KeyToName writes a Pascal string such as "C4".
 * NameToKey reads typed text that is either a plain number or a note letter with an optional sharp
 * or flat and a signed octave. ClampKey brings a result into 1..127. A middleC of 72 shifts the
 * octave by one in both directions, and any other value is treated as 60.
 */
#include "model/NoteNames.h"

#include <cstdio>
#include <cstring>

namespace notenames {
namespace {

// Indexed by key % 12, so key 0, 12, 24 … is C.
const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

bool AllIn(const unsigned char* s, int from, int to, const char* allowed) {
    for (int i = from; i <= to; ++i) {
        // The zero test is needed because strchr finds the terminator of allowed when asked for a
        // NUL byte.
        if (std::strchr(allowed, s[i]) == nullptr || s[i] == 0) return false;
    }
    return true;
}

// Value of the note letters: C 1 .. B 12, 0 when not a note.
int NoteValue(unsigned char letter, unsigned char accidental) {
    // With C as 1, a sharp adds and a flat takes away a semitone without leaving 1..12: Db gives
    // 2, Bb gives 11, G# gives 9.
    static const int kNatural[7] = {10, 12, 1, 3, 5, 6, 8};  // A B C D E F G
    if (letter < 'A' || letter > 'G') return 0;
    int value = kNatural[letter - 'A'];
    if (accidental == '#') {
        if (letter == 'E' || letter == 'B') return 0;  // no E# or B#
        return value + 1;
    }
    if (accidental == 'b') {
        if (letter == 'C' || letter == 'F') return 0;  // no Cb or Fb
        return value - 1;
    }
    return value;
}

}  // namespace

void KeyToName(int key, int middleC, Str255 out) {
    int octaveIndex;
    // An out-of-range key is clamped together with its octave index. 127 / 12 is 10, and 1 / 12 is
    // 0.
    if (key < 1) {
        key = 1;
        octaveIndex = 0;
    } else if (key >= 128) {
        key = 127;
        octaveIndex = 10;
    } else {
        octaveIndex = key / 12;
    }
    const int octave = (middleC == 72) ? octaveIndex - 2 : octaveIndex - 1;
    char text[16];
    // Key 61 with middle C 60 gives kNames[1] "C#" and octave 61 / 12 - 1 = 4, so the result is
    // "C#4" with length byte 3.
    const int n = std::snprintf(text, sizeof text, "%s%d", kNames[key % 12], octave);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text, static_cast<size_t>(n));
}

int NameToKey(Str255 text, int middleC) {
    const int len = text[0];
    if (len == 0) return 0;
    if (!AllIn(text, 1, len, "0123456789aAbBcCdDeEfFgG#-")) return 0;
    // Text of digits alone is taken as a key number. The sum stops growing once it reaches 100000,
    // so a long run of digits cannot overflow.
    if (AllIn(text, 1, len, "0123456789")) {
        int value = 0;
        for (int i = 1; i <= len && value < 100000; ++i) value = value * 10 + (text[i] - '0');
        return value;
    }
    // Only the first character is upcased, in the caller's buffer. So "bb3" reads as B followed by
    // a flat.
    if (text[1] >= 'a' && text[1] <= 'z') text[1] = static_cast<unsigned char>(text[1] - 'a' + 'A');
    int noteLen = 1;
    unsigned char accidental = 0;
    if (len >= 2 && (text[2] == '#' || text[2] == 'b')) {
        noteLen = 2;
        accidental = text[2];
    }
    const int note = NoteValue(text[1], accidental);
    if (!AllIn(text, noteLen + 1, len, "0123456789+-")) return 0;
    // The octave: an optional sign, then digits; an empty rest counts as 0.
    int octave = 0;
    int sign = 1;
    int i = noteLen + 1;
    if (i <= len && (text[i] == '-' || text[i] == '+')) {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    // Digits up to the first non-digit, as the system's text-to-number reads them.
    for (; i <= len && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (octave < 100000) octave = octave * 10 + (text[i] - '0');
    }
    octave *= sign;
    if (note == 0) return 0;
    // With middle C 60, "F#-1" gives note 7 and octave -1, so 7 - 12 + 11 = 6. With middle C 72,
    // "C3" gives 1 + 36 + 23 = 60.
    return note + 12 * octave + (middleC == 72 ? 23 : 11);
}

int ClampKey(int key) {
    if (key < 1) return 1;
    if (key > 127) return 127;
    return key;
}

}  // namespace notenames
