/*
 * Implements the TextEdit calls over a TERec that holds UTF-8 text and a selection in byte
 * offsets. The editing calls (TEKey, TEInsert, TEDelete, TEPaste, TECut) all end in
 * ReplaceSelection, which swaps the selected bytes for new text and leaves the caret just after
 * it. Arrow keys and deletion step over whole UTF-8 characters through PreviousChar and NextChar.
 * TEOffsetAt and TEUpdate measure prefixes of the text with the record's style applied to the
 * current port, and TEIdle flips caretShown so that TEUpdate blinks the caret.
 */
#include "platform/powerplant/TextEdit.h"

#include <algorithm>

#include "platform/powerplant/Events.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UScrap.h"
#include "platform/powerplant/UTextTraits.h"

namespace {

// A UTF-8 continuation byte has the pattern 10xxxxxx, so masking off the top two bits and
// comparing them with 0x80 tests for one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps back to the first byte of the preceding character by skipping continuation bytes, and
// returns 0 for an offset of 0 or less. Example: in "aé" (bytes 61 C3 A9), starting at 3 it moves
// to 2, finds A9 is a continuation byte, and stops at 1.
SInt32 PreviousChar(const std::string& s, SInt32 at) {
    if (at <= 0) return 0;
    --at;
    while (at > 0 && IsContinuation(s[static_cast<std::size_t>(at)])) --at;
    return at;
}

// Steps past one lead byte and all of its continuation bytes; an offset at or past the end returns
// the size.
SInt32 NextChar(const std::string& s, SInt32 at) {
    const SInt32 size = static_cast<SInt32>(s.size());
    if (at >= size) return size;
    ++at;
    while (at < size && IsContinuation(s[static_cast<std::size_t>(at)])) ++at;
    return at;
}

// Callers must keep selStart <= selEnd and both within the text, or replace throws
// std::out_of_range. The caret is collapsed to just after the inserted bytes.
void ReplaceSelection(TEHandle te, const std::string& with) {
    const auto start = static_cast<std::size_t>(te->selStart), end = static_cast<std::size_t>(te->selEnd);
    te->text.replace(start, end - start, with);
    te->selStart = te->selEnd = static_cast<SInt32>(start + with.size());
}

// TEOffsetAt and TEUpdate call this so that their width measurements use the same font, size and
// face as the drawn text.
void ApplyStyle(TEHandle te) {
    TextFont(te->style.font);
    TextSize(te->style.size);
    TextFace(te->style.face);
    RGBForeColor(&te->color);
}

}  // namespace

// The record comes from new and belongs to the caller until TEDispose deletes it; its text starts
// empty with the caret at 0.
TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
    auto* te = new TERec;
    te->destRect = *destRect;
    te->viewRect = *viewRect;
    return te;
}

void TEDispose(TEHandle te) { delete te; }

void TESetText(const void* text, SInt32 length, TEHandle te) {
    // A length of zero or less gives empty text; otherwise the bytes are copied and the caret is
    // collapsed to the end.
    te->text.assign(static_cast<const char*>(text), length > 0 ? static_cast<std::size_t>(length) : 0);
    te->selStart = te->selEnd = static_cast<SInt32>(te->text.size());
}

const std::string& TEGetTextString(TEHandle te) { return te->text; }

// Puts the two ends in order and clamps each into [0, size]. Example: TESetSelect(9, 2) on 5 bytes
// gives selStart 2 and selEnd 5.
void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle te) {
    const SInt32 size = static_cast<SInt32>(te->text.size());
    te->selStart = std::clamp(std::min(selStart, selEnd), 0, size);
    te->selEnd = std::clamp(std::max(selStart, selEnd), 0, size);
}

void TEKey(char key, TEHandle te) {
    const auto c = static_cast<unsigned char>(key);
    switch (c) {
        case char_Backspace:
            // With a bare caret, the selection is first widened back by one whole character, so
            // Backspace removes every byte of it; a non-empty selection is simply deleted.
            if (te->selStart == te->selEnd) te->selStart = PreviousChar(te->text, te->selStart);
            ReplaceSelection(te, "");
            break;
        case char_FwdDelete:
            if (te->selStart == te->selEnd) te->selEnd = NextChar(te->text, te->selEnd);
            ReplaceSelection(te, "");
            break;
        case char_LeftArrow:
            // With a selection, Left collapses to its start and Right collapses to its end; with a
            // bare caret, each moves one character.
            te->selStart = te->selEnd = te->selStart == te->selEnd ? PreviousChar(te->text, te->selStart) : te->selStart;
            break;
        case char_RightArrow:
            te->selStart = te->selEnd = te->selStart == te->selEnd ? NextChar(te->text, te->selEnd) : te->selEnd;
            break;
        case char_UpArrow:
        // No line layout is kept, so Up and Home both go to offset 0, and Down and End both go to
        // the end.
        case char_Home: te->selStart = te->selEnd = 0; break;
        case char_DownArrow:
        case char_End: te->selStart = te->selEnd = static_cast<SInt32>(te->text.size()); break;
        case char_Return:
            // Return inserts a carriage return only when wordWrap is set; otherwise the key is
            // dropped.
            if (te->wordWrap) ReplaceSelection(te, "\r");
            break;
        default:
            // Control bytes below 0x20 are dropped, except Tab. Each call inserts exactly one
            // byte.
            if (c >= 0x20 || c == char_Tab) ReplaceSelection(te, std::string(1, key));
            break;
    }
}

void TEInsert(const void* text, SInt32 length, TEHandle te) {
    if (length <= 0) return;
    // Collapsing the selection to its end first makes TEInsert add text after the selection
    // instead of replacing it.
    te->selStart = te->selEnd;
    ReplaceSelection(te, std::string(static_cast<const char*>(text), static_cast<std::size_t>(length)));
}

void TEDelete(TEHandle te) { ReplaceSelection(te, ""); }

SInt32 TEOffsetAt(TEHandle te, SInt16 h) {
    GrafPtr port;
    GetPort(&port);
    // The port's text style is saved because ApplyStyle changes it for measuring.
    const TextStyle saved = port->state.text;
    ApplyStyle(te);
    SInt32 best = 0;
    const SInt32 size = static_cast<SInt32>(te->text.size());
    // Visits every character boundary from 0 through size; once at size, the step jumps to size +
    // 1 to end the loop.
    for (SInt32 at = 0; at <= size; at = at < size ? NextChar(te->text, at) : size + 1) {
        const SInt16 x = static_cast<SInt16>(te->destRect.left + TextWidthOf(std::string_view(te->text).substr(0, at)));
        // At the first boundary to the right of h, that boundary wins only if h is strictly nearer
        // to it than to the previous one. Example: boundaries at x 10 and 18 with h at 15 give 5 >
        // 3, so the later offset is taken.
        if (x > h) {
            const SInt16 prevX = static_cast<SInt16>(
                te->destRect.left + TextWidthOf(std::string_view(te->text).substr(0, static_cast<std::size_t>(best))));
            if (h - prevX > x - h) best = at;
            break;
        }
        best = at;
    }
    port->state.text = saved;
    return best;
}

// An extend-click only grows the selection to take in the clicked offset and never shrinks it; a
// plain click just places the caret.
void TEClick(Point portWhere, bool extend, TEHandle te) {
    const SInt32 at = TEOffsetAt(te, portWhere.h);
    if (extend)
        TESetSelect(std::min(te->selStart, at), std::max(te->selEnd, at), te);
    else
        te->selStart = te->selEnd = at;
}

void TEActivate(TEHandle te) {
    te->active = true;
    te->caretShown = true;
}

void TEDeactivate(TEHandle te) {
    te->active = false;
    te->caretShown = false;
}

void TEIdle(TEHandle te) {
    // Only an active record blinks; each call flips the flag that TEUpdate reads to draw or skip
    // the caret.
    if (te->active) te->caretShown = !te->caretShown;
}

// Draws the whole text whatever area is. Then, for an active record, it draws the caret or the
// inverted selection at the top line, with each x found from the width of the text before that
// offset.
void TEUpdate(const Rect* area, TEHandle te) {
    (void)area;
    ApplyStyle(te);
    UTextDrawing::DrawWithJustification(te->text, te->destRect, te->justification, te->wordWrap);
    if (!te->active) return;
    FontInfo info;
    GetFontInfo(&info);
    const std::string_view text(te->text);
    const SInt16 startX = static_cast<SInt16>(te->destRect.left + TextWidthOf(text.substr(0, te->selStart)));
    if (te->selStart == te->selEnd) {
        if (!te->caretShown) return;
        MoveTo(startX, te->destRect.top);
        LineTo(startX, static_cast<SInt16>(te->destRect.top + info.ascent + info.descent - 1));
    } else {
        const SInt16 endX = static_cast<SInt16>(te->destRect.left + TextWidthOf(text.substr(0, te->selEnd)));
        // The Rect fields are in top, left, bottom, right order, so the rectangle spans one line's
        // height from startX to endX.
        Rect selection{te->destRect.top, startX, static_cast<SInt16>(te->destRect.top + info.ascent + info.descent),
                       endX};
        InvertRect(&selection);
    }
}

void TECopy(TEHandle te) {
    // An empty selection leaves the scrap unchanged.
    if (te->selStart == te->selEnd) return;
    UScrap::SetText(te->text.substr(static_cast<std::size_t>(te->selStart),
                                    static_cast<std::size_t>(te->selEnd - te->selStart)));
}

void TECut(TEHandle te) {
    // Copies before deleting, so an empty selection neither changes the scrap nor deletes
    // anything.
    TECopy(te);
    TEDelete(te);
}

// An empty scrap just deletes the selection.
void TEPaste(TEHandle te) { ReplaceSelection(te, UScrap::GetText()); }

void TECalText(TEHandle) {}
