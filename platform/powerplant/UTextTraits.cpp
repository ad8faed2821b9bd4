/*
 * Holds text traits in a table by ID and applies them to the current port. DrawWithJustification
 * measures the port's current font, splits the text into lines with BreakLines, and draws each
 * line at its justified position until the box runs out of height.
 */
#include "platform/powerplant/UTextTraits.h"

#include <map>
#include <vector>

#include "platform/powerplant/Quickdraw.h"

namespace {
std::map<ResIDT, TextTraitsRecord>& Table() {
    static std::map<ResIDT, TextTraitsRecord> table;
    return table;
}

// Breaks text into lines no wider than `width` at blanks (a word wider than
// the line stands alone); explicit line breaks are kept.
std::vector<std::string> BreakLines(const std::string& text, SInt16 width, bool wrap) {
    // Example with wrap on, where "ab cd" is wider than width, for "ab cd\nef": "ab" starts the
    // line; "cd" overflows, so "ab" is pushed; the newline pushes "cd"; "ef" is pushed at the end,
    // giving three lines.
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    // Uses <= so that empty text still yields one empty line.
    while (i <= text.size()) {
        const std::size_t end = text.find_first_of(" \r\n", i);
        const std::size_t wordEnd = end == std::string::npos ? text.size() : end;
        const std::string word = text.substr(i, wordEnd - i);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // A word never goes onto a new line by itself when the line is empty, so a word wider than
        // the box stays on one line.
        if (wrap && !line.empty() && TextWidthOf(candidate) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        if (end == std::string::npos) break;
        // A space only separates words; a return or newline also ends the line.
        if (text[end] != ' ') {
            lines.push_back(line);
            line.clear();
        }
        i = end + 1;
    }
    // The last line is always pushed, even when empty.
    lines.push_back(line);
    return lines;
}
}  // namespace

void UTextTraits::Register(ResIDT id, const TextTraitsRecord& traits) { Table()[id] = traits; }

TextTraitsRecord UTextTraits::Load(ResIDT id) {
    auto it = Table().find(id);
    // An unknown ID gives the default record: system font, 12 point, black.
    return it == Table().end() ? TextTraitsRecord{} : it->second;
}

void UTextTraits::SetPortTextTraits(const TextTraitsRecord& traits) {
    TextFont(traits.fontNumber);
    TextSize(traits.size);
    TextFace(traits.style);
    RGBForeColor(&traits.color);
}

SInt16 UTextTraits::SetPortTextTraits(ResIDT id) {
    const TextTraitsRecord traits = Load(id);
    SetPortTextTraits(traits);
    // Justification is returned instead of set because the port has no setting for it.
    return traits.justification;
}

void UTextDrawing::DrawWithJustification(const std::string& text, const Rect& box, SInt16 justification, bool wrap) {
    FontInfo info;
    GetFontInfo(&info);
    const SInt16 lineHeight = static_cast<SInt16>(info.ascent + info.descent + info.leading);
    SInt16 baseline = static_cast<SInt16>(box.top + info.ascent);
    const SInt16 width = static_cast<SInt16>(box.right - box.left);
    for (const std::string& line : BreakLines(text, width, wrap)) {
        // Stops once a line's top (baseline minus ascent) reaches the box bottom; a line that only
        // partly fits is still drawn.
        if (baseline - info.ascent >= box.bottom) break;
        const SInt16 lineWidth = TextWidthOf(line);
        SInt16 h = box.left;
        if (justification == teCenter) h = static_cast<SInt16>(box.left + (width - lineWidth) / 2);
        if (justification == teFlushRight) h = static_cast<SInt16>(box.right - lineWidth);
        MoveTo(h, baseline);
        // The length passed is the byte count of the UTF-8 line.
        DrawText(line.data(), 0, static_cast<SInt16>(line.size()));
        baseline = static_cast<SInt16>(baseline + lineHeight);
    }
}
