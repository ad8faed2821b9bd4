// Length-prefixed (Str255) string helpers. Position 1 is the first character;
// no helper writes past byte 255 of a string.
#pragma once

#include "platform/carbon/MacTypes.h"

void StringCopy(ConstStr255Param src, Str255 dst);
// Appends src to dst, cut at 255 characters.
void StringJoin(Str255 dst, ConstStr255Param src);
// "a".."z" become "A".."Z"; every other byte is kept.
void StringUpper(Str255 s);
// Same length and characters (case counts).
Boolean StringMatch(ConstStr255Param a, ConstStr255Param b);
// Drops trailing blanks.
void ClipString(Str255 s);
// Inserts ins before the character at pos (1..len); nothing for pos 0 or past
// the end, or an empty ins. Characters pushed past 255 are dropped.
void InsertSubstring(Str255 s, ConstStr255Param ins, SInt16 pos);
// Keeps, in order, the characters of s that occur in set.
void StringKeep(Str255 s, ConstStr255Param set);
// Replaces the first occurrence of find by repl; its position, or 0 (s untouched).
SInt16 ReplaceSubstring(Str255 s, ConstStr255Param find, ConstStr255Param repl);
// -1, 0 or 1 for sorting rows; with emptyLast an empty string sorts after others.
SInt16 RankString(ConstStr255Param a, ConstStr255Param b, Boolean emptyLast);
// c needs len(p) + 1 bytes.
void PascalToCStr(ConstStr255Param p, char* c);
// Takes at most 255 characters of c.
void CToPascalStr(const char* c, Str255 p);
// A new upper-case copy of c; the caller frees it with delete[].
char* toUpper(const char* c);
