#include "app/editors/LDREditText.h"

#include "app/DorvuApp.h"
#include "app/editors/DRDocWindow.h"
#include "engine/CDRE.h"
#include "platform/carbon/TextUtils.h"

namespace {
// The key last played on a MIDI keyboard, taken once (0: none).
UInt8 TakeLastNoteKey() { return gEngine != nullptr ? gEngine->lastNoteKey.exchange(0) : 0; }
}  // namespace

LDREditText::LDREditText(LStream* stream) : LFastEditField(stream) {}

LDREditText::LDREditText(const LDREditText& original) : LFastEditField(original), LBroadcaster(original) {}

void LDREditText::SetTableWindow(DRDocWindow* window) {
    mTableWindow = window;
    if (window == nullptr) return;
    mRow = static_cast<SInt16>(window->GetRowOfPane(GetPaneID()));
    mColumn = window->GetColumnOfPane(GetPaneID());
}

bool LDREditText::AllowDontBeTarget(LCommander*) {
    if (mTableWindow == nullptr) return true;
    Str255 text;
    GetDescriptor(text);
    if (!Check(text)) return false;  // the window has said why
    SetDescriptor(text);  // the stored value's text, kept past the edit
    return true;
}

bool LDREditText::Check(unsigned char* text) {
    // The check's alert runs a modal loop in which this cell idles again.
    mChecking = true;
    const bool valid = mTableWindow->ValidateCell(mColumn, mRow, text);
    mChecking = false;
    return valid;
}

void LDREditText::BeTarget() {
    if (mNoteEntry) TakeLastNoteKey();  // only keys played from now on count
    Refresh();
    ProcessCommand(msg_ClearRowSelection, nullptr);
    LFastEditField::BeTarget();
}

void LDREditText::SpendTime(const EventRecord& event) {
    if (mNoteEntry && mTableWindow != nullptr && IsTarget() && !mChecking) {
        if (const UInt8 key = TakeLastNoteKey(); key != 0) {
            Str255 text;
            NumToString(key, text);
            if (Check(text)) SetDescriptor(text);
        }
    }
    LFastEditField::SpendTime(event);
}

bool LDREditText::HandleKeyPress(const EventRecord& event) {
    if (event.what != keyUp && (event.modifiers & cmdKey) == 0) {
        switch (static_cast<unsigned char>(event.message & charCodeMask)) {
            case char_Return:
            case char_Enter: BroadcastMessage(msg_CellEndEdit); return true;
            case char_UpArrow: BroadcastMessage(msg_CellRowUp); return true;
            case char_DownArrow: BroadcastMessage(msg_CellRowDown); return true;
            default: break;
        }
    }
    return LFastEditField::HandleKeyPress(event);
}

void LDREditText::ClickSelf(const SMouseDownEvent& event) {
    const bool wasTarget = IsTarget();
    LFastEditField::ClickSelf(event);
    if (!wasTarget && IsTarget()) SelectAll();
}
