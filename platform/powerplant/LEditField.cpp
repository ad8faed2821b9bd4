/*
 * Implements a text field that keeps its text, selection and style in a TextEdit record, and a
 * variant that broadcasts edits. The constructors build the record through InitTextEdit, which
 * applies text traits and aligns the record's rectangles with the pane frame; resizing, moving,
 * drawing and becoming target realign them. Typing goes through HandleKeyPress, which sends
 * navigation keys up the commander chain, then applies the key filter and the length limit; edit
 * commands apply the same limit to pasted text. Changes made by typing or commands reach
 * UserChangedText only when the text really differs, while SetDescriptor and SetValue never do.
 */
#include "platform/powerplant/LEditField.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UScrap.h"
#include "platform/powerplant/UTextTraits.h"

namespace {
// The first byte is the length, so the text is the bytes after it.
std::string FromPascal(ConstStr255Param text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

EKeyFilter FilterOf(const SLayoutPane& item) {
    // A layout value outside the known filters falls back to accepting every key.
    return item.extra >= keyFilter_None && item.extra <= keyFilter_PrintingChar ? static_cast<EKeyFilter>(item.extra)
                                                                                 : keyFilter_None;
}
}  // namespace

LEditField::LEditField(const SPaneInfo& info, ConstStr255Param text, ResIDT textTraitsID, SInt16 maxChars,
                       bool hasBox, bool wordWrap, EKeyFilter keyFilter, LCommander* super)
    : LPane(info),
      LCommander(super),
      mKeyFilter(keyFilter),
      mMaxChars(maxChars),
      mTextTraitsID(textTraitsID),
      mHasBox(hasBox),
      mHasWordWrap(wordWrap) {
    InitTextEdit(FromPascal(text));
}

LEditField::LEditField(LStream* stream) : LPane(stream), LCommander(GetDefaultCommander()) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    // Keeps the limit within what a Str255 descriptor can carry.
    mMaxChars = std::clamp<SInt16>(item.maxChars, 0, 255);
    mTextTraitsID = item.textTraits;
    mHasBox = (item.flags & layout_HasBox) != 0;
    mHasWordWrap = (item.flags & layout_WordWrap) != 0;
    mKeyFilter = FilterOf(item);
    // The initial title is cut to the limit, so a field with maxChars 0 starts empty.
    InitTextEdit(item.title.substr(0, static_cast<std::size_t>(mMaxChars)));
}

LEditField::LEditField(const LEditField& original)
    : LPane(original),
      LCommander(original),
      LPeriodical(original),
      mKeyFilter(original.mKeyFilter),
      mMaxChars(original.mMaxChars),
      mTextTraitsID(original.mTextTraitsID),
      mHasBox(original.mHasBox),
      mHasWordWrap(original.mHasWordWrap) {
    // The copy builds its own TextEdit record from the original's text, so each field's destructor
    // disposes only its own record.
    InitTextEdit(original.mTextEditH->text);
}

LEditField::~LEditField() { TEDispose(mTextEditH); }

void LEditField::InitTextEdit(const std::string& text) {
    // The record starts with empty rectangles; SetTextTraitsID aligns them with the frame at the
    // end of setup.
    Rect r{};
    mTextEditH = TENew(&r, &r);
    TESetText(text.data(), static_cast<SInt32>(text.size()), mTextEditH);
    SetTextTraitsID(mTextTraitsID);
}

void LEditField::SetTextTraitsID(ResIDT id) {
    mTextTraitsID = id;
    const TextTraitsRecord traits = UTextTraits::Load(id);
    // Traits and the word-wrap setting are written straight into the record, and the rectangles
    // are realigned because a new font can change the layout.
    mTextEditH->style = TextStyle{traits.fontNumber, traits.size, traits.style};
    mTextEditH->justification = traits.justification;
    mTextEditH->color = traits.color;
    mTextEditH->wordWrap = mHasWordWrap;
    AlignTextEditRects();
    Refresh();
}

void LEditField::AlignTextEditRects() {
    Rect frame;
    CalcLocalFrameRect(frame);
    // A boxed field keeps its text 2 pixels inside the frame line: frame (0,0,100,20) becomes
    // (2,2,98,18).
    if (mHasBox) InsetRect(&frame, 2, 2);
    mTextEditH->destRect = mTextEditH->viewRect = frame;
}

void LEditField::ResizeFrameTo(SInt16 width, SInt16 height, bool refresh) {
    // The base class moves the frame first so the rectangles follow the new frame.
    LPane::ResizeFrameTo(width, height, refresh);
    AlignTextEditRects();
}

void LEditField::PlaceInSuperImageAt(SInt32 h, SInt32 v, bool refresh) {
    LPane::PlaceInSuperImageAt(h, v, refresh);
    AlignTextEditRects();
}

StringPtr LEditField::GetDescriptor(Str255 outText) const {
    const std::string& text = mTextEditH->text;
    // Text longer than 255 bytes is cut to fit the Pascal string.
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    outText[0] = static_cast<unsigned char>(n);
    std::memcpy(outText + 1, text.data(), n);
    return outText;
}

std::string LEditField::GetText() const { return mTextEditH->text; }

void LEditField::SetDescriptor(ConstStr255Param text) {
    TESetText(text + 1, text[0], mTextEditH);
    // Keeping everything selected lets a target field's new text be replaced by the next
    // keystroke.
    if (IsTarget()) SelectAll();
    Refresh();
}

SInt32 LEditField::GetValue() const {
    Str255 text;
    GetDescriptor(text);
    SInt32 number = 0;
    // The descriptor is at most 255 bytes, so only that much of the text is converted.
    StringToNum(text, &number);
    return number;
}

void LEditField::SetValue(SInt32 value) {
    Str255 text;
    NumToString(value, text);
    // Going through SetDescriptor means a programmatic value never triggers UserChangedText.
    SetDescriptor(text);
}

void LEditField::SelectAll() {
    TESetSelect(0, static_cast<SInt32>(mTextEditH->text.size()), mTextEditH);
    Refresh();
}

bool LEditField::KeyPassesFilter(char key) const {
    const auto c = static_cast<unsigned char>(key);
    // Control characters below space and forward delete pass every filter, so backspace and arrows
    // keep working in numeric fields.
    if (c < 0x20 || c == char_FwdDelete) return true;  // editing and arrow keys
    switch (mKeyFilter) {
        case keyFilter_Integer: return std::isdigit(c) != 0;
        // A minus sign is allowed only when the selection starts at the beginning, so it can only
        // lead the number.
        case keyFilter_NegativeInteger: return std::isdigit(c) != 0 || (c == '-' && mTextEditH->selStart == 0);
        // Printing-character filtering accepts every key here, like no filter.
        case keyFilter_PrintingChar:
        case keyFilter_None: return true;
    }
    return true;
}

bool LEditField::HandleKeyPress(const EventRecord& event) {
    const char key = static_cast<char>(event.message & charCodeMask);
    const auto c = static_cast<unsigned char>(key);
    // Return breaks the line only in a word-wrapping field; elsewhere it, Enter
    // and the like belong to the window (default buttons, table moves).
    const bool passesOn = (event.modifiers & cmdKey) != 0 || (c == char_Return && !mHasWordWrap) ||
                          c == char_Enter || c == char_Tab ||
                          c == char_Escape || c == char_PageUp || c == char_PageDown ||
                          ((c == char_UpArrow || c == char_DownArrow) && !mHasWordWrap);
    // Key-up events are never edits, so they go to the supercommanders with the keys that pass on.
    if (passesOn || event.what == keyUp) return LCommander::HandleKeyPress(event);
    if (!KeyPassesFilter(key)) {
        SysBeep(1);
        return true;
    }
    const bool inserts = c >= 0x20 && c != char_FwdDelete;
    const SInt32 selected = mTextEditH->selEnd - mTextEditH->selStart;
    // With a limit of 5 and 5 characters, typing beeps; with 2 of them selected, 5 - 2 = 3 is
    // below 5, so the key replaces the selection.
    if (inserts && static_cast<SInt32>(mTextEditH->text.size()) - selected >= mMaxChars) {
        SysBeep(1);
        return true;
    }
    const std::string before = mTextEditH->text;
    TEKey(key, mTextEditH);
    // The caret is shown at once after a key, rather than waiting for the next blink.
    mTextEditH->caretShown = true;
    Refresh();
    // Comparing with the text before the key skips notification for keys that change nothing, such
    // as backspace at the start.
    if (mTextEditH->text != before) UserChangedText();
    return true;
}

bool LEditField::ObeyCommand(CommandT command, void* param) {
    const std::string before = mTextEditH->text;
    switch (command) {
        case cmd_Cut: TECut(mTextEditH); break;
        // Copy leaves the text unchanged, so it returns before the refresh and change check.
        case cmd_Copy: TECopy(mTextEditH); return true;
        case cmd_Paste: {
            std::string text = UScrap::GetText();
            // Room is the limit minus the text that stays after the selection is replaced: limit
            // 10, 8 characters, 3 selected gives 5.
            const SInt32 room = mMaxChars - (static_cast<SInt32>(mTextEditH->text.size()) -
                                             (mTextEditH->selEnd - mTextEditH->selStart));
            if (room <= 0) {
                SysBeep(1);
                return true;
            }
            // Clipboard text longer than the room is cut, so a 7-character paste with room 5
            // inserts 5.
            if (static_cast<SInt32>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
            // The selection is deleted before inserting so the pasted text replaces it.
            TEDelete(mTextEditH);
            TEInsert(text.data(), static_cast<SInt32>(text.size()), mTextEditH);
            break;
        }
        case cmd_Clear: TEDelete(mTextEditH); break;
        // Selecting changes no text, so it skips the change check.
        case cmd_SelectAll: SelectAll(); return true;
        default: return LCommander::ObeyCommand(command, param);
    }
    Refresh();
    if (mTextEditH->text != before) UserChangedText();
    return true;
}

void LEditField::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                   Str255 outName) {
    const bool hasSelection = mTextEditH->selStart != mTextEditH->selEnd;
    switch (command) {
        case cmd_Cut:
        case cmd_Copy:
        // Cut, Copy and Clear need a non-empty selection.
        case cmd_Clear: outEnabled = hasSelection; break;
        case cmd_Paste: outEnabled = UScrap::HasData(ResType_Text); break;
        case cmd_SelectAll: outEnabled = !mTextEditH->text.empty(); break;
        default: LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
    }
}

void LEditField::SpendTime(const EventRecord& event) {
    // Blinks at most once per caret time; earlier idle calls do nothing.
    if (event.when - mLastBlink < GetCaretTime()) return;
    mLastBlink = event.when;
    TEIdle(mTextEditH);
    Refresh();
}

void LEditField::ClickSelf(const SMouseDownEvent& event) {
    // A click on a field that is not the target and cannot become it is ignored.
    if (!IsTarget() && !SwitchTarget(this)) return;
    // Shift extends the current selection rather than starting a new one.
    TEClick(event.wherePort, (event.macEvent.modifiers & shiftKey) != 0, mTextEditH);
    Refresh();
}

void LEditField::DrawSelf() {
    Rect frame;
    // Nothing is drawn when there is no frame to draw into.
    if (!CalcLocalFrameRect(frame)) return;
    EraseRect(&frame);
    if (mHasBox) FrameRect(&frame);
    // Realigning before the update makes sure text is drawn inside the frame's current position.
    AlignTextEditRects();
    TEUpdate(&frame, mTextEditH);
}

void LEditField::BeTarget() {
    AlignTextEditRects();
    TEActivate(mTextEditH);
    // Repeating drives SpendTime, so the caret blinks only while the field is the target.
    StartRepeating();
    Refresh();
}

void LEditField::DontBeTarget() {
    TEDeactivate(mTextEditH);
    // Stopping the idler ends caret blinking once another commander takes over.
    StopRepeating();
    Refresh();
}

void LEditField::AdjustMouseSelf(Point, const EventRecord&) { SetCursorKind(PP::CursorKind::IBeam); }

// The value message comes from the layout's message field.
LEditText::LEditText(LStream* stream) : LEditField(stream), mValueMessage(LLayoutStream::PaneOf(stream).message) {}

void LEditText::UserChangedText() {
    // Fields with no value message stay silent; others broadcast with themselves as the parameter.
    if (mValueMessage != msg_Nothing) BroadcastMessage(mValueMessage, this);
}
