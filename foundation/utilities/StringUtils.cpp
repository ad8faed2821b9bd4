/*
 * Helpers for length-prefixed strings, where byte 0 holds the length and the characters sit at
 * 1..255. Copies use memmove, so source and destination may overlap. InsertSubstring and
 * ReplaceSubstring copy their inserted text into a local buffer before changing s, because that
 * text may lie inside s.
 */
#include "foundation/utilities/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void StringCopy(ConstStr255Param src, Str255 dst) { std::memmove(dst, src, std::size_t(src[0]) + 1); }

void StringJoin(Str255 dst, ConstStr255Param src) {
    // Example: appending 10 characters to a 250-character dst copies only 5, leaving 255.
    const std::size_t count = std::min<std::size_t>(255 - dst[0], src[0]);
    std::memmove(dst + 1 + dst[0], src + 1, count);
    dst[0] = UInt8(dst[0] + count);
}

void StringUpper(Str255 s) {
    for (std::size_t i = 1; i <= s[0]; ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = UInt8(s[i] - 'a' + 'A');
}

Boolean StringMatch(ConstStr255Param a, ConstStr255Param b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

void ClipString(Str255 s) {
    while (s[0] > 0 && s[s[0]] == ' ') --s[0];
}

void InsertSubstring(Str255 s, ConstStr255Param ins, SInt16 pos) {
    Str255 text;
    StringCopy(ins, text);  // ins may lie inside s
    const std::size_t length = s[0];
    const std::size_t count = text[0];
    if (length == 0) {  // an empty string takes ins whole at position 1
        if (pos == 1) StringCopy(text, s);
        return;
    }
    if (pos < 1 || count == 0 || std::size_t(pos) > length) return;
    // Characters are shifted from the end backward, so none is overwritten before it moves. pos is
    // at least 1 here, so the unsigned index cannot wrap. Example: "abc" with "XY" inserted at 2
    // becomes "aXYbc".
    for (std::size_t i = length; i >= std::size_t(pos); --i)
        if (i + count <= 255) s[i + count] = s[i];
    for (std::size_t j = 0; j < count && pos + j <= 255; ++j) s[pos + j] = text[1 + j];
    s[0] = UInt8(std::min<std::size_t>(length + count, 255));
}

void StringKeep(Str255 s, ConstStr255Param set) {
    std::size_t kept = 0;
    for (std::size_t i = 1; i <= s[0]; ++i)
        if (std::memchr(set + 1, s[i], set[0])) s[++kept] = s[i];
    s[0] = UInt8(kept);
}

SInt16 ReplaceSubstring(Str255 s, ConstStr255Param find, ConstStr255Param repl) {
    const std::size_t length = s[0];
    const std::size_t count = find[0];
    if (count == 0 || count > length) return 0;
    std::size_t p = 0;
    for (std::size_t at = 1; at + count - 1 <= length && p == 0; ++at)
        if (std::memcmp(s + at, find + 1, count) == 0) p = at;
    if (p == 0) return 0;
    Str255 replacement;
    StringCopy(repl, replacement);  // repl may lie inside s
    const bool findEndedS = p + count - 1 == length;
    // The match is removed first by pulling the tail left. Example: "a.b" with "." replaced by
    // "--" becomes "ab", then "a--b", and 2 is returned.
    std::memmove(s + p, s + p + count, length - (p + count - 1));
    s[0] = UInt8(length - count);
    // A match at the very end is appended with StringJoin, because InsertSubstring does nothing
    // for a position past the end.
    if (findEndedS)
        StringJoin(s, replacement);
    else
        InsertSubstring(s, replacement, SInt16(p));
    return SInt16(p);
}

SInt16 RankString(ConstStr255Param a, ConstStr255Param b, Boolean emptyLast) {
    const std::size_t common = std::min(a[0], b[0]);
    for (std::size_t i = 1; i <= common; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // This applies only when exactly one string is empty; otherwise a shared prefix puts the
    // shorter string first.
    if (emptyLast && (a[0] == 0) != (b[0] == 0)) return a[0] == 0 ? 1 : -1;
    if (a[0] == b[0]) return 0;
    return a[0] < b[0] ? -1 : 1;
}

void PascalToCStr(ConstStr255Param p, char* c) {
    std::memmove(c, p + 1, p[0]);
    c[p[0]] = '\0';
}

void CToPascalStr(const char* c, Str255 p) {
    const std::size_t length = strnlen(c, 255);  // longer text is cut at 255 characters
    std::memmove(p + 1, c, length);
    p[0] = UInt8(length);
}

char* toUpper(const char* c) {
    const std::size_t length = std::strlen(c);
    char* upper = new char[length + 1];
    for (std::size_t i = 0; i < length; ++i)
        upper[i] = char(std::toupper(static_cast<unsigned char>(c[i])));
    upper[length] = '\0';
    return upper;
}
