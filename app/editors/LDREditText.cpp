/*
 * An edit field of a table cell. It checks its text through the table when focus leaves, can take
 * a played note as its value, and turns Return, Enter and the arrow keys into table messages.
 * SetTable must run before the table-dependent steps, which otherwise do nothing.
 */
#include "app/editors/LDREditText.h"

#include "platform/carbon/TextUtils.h"

LDREditText::LDREditText(LStream* stream) : LFastEditField(stream) {}

LDREditText::LDREditText(const LDREditText& original) : LFastEditField(original), LBroadcaster(original) {}

void LDREditText::SetTable(CellTable* table) {
    mTable = table;
    if (table == nullptr) return;
    // The row and column are looked up once from the pane ID and cached for every later check.
    mRow = static_cast<SInt16>(table->GetRowOfPane(GetPaneID()));
    mColumn = table->GetColumnOfPane(GetPaneID());
}

bool LDREditText::AllowDontBeTarget(LCommander*) {
    if (mTable == nullptr) return true;
    Str255 text;
    GetDescriptor(text);
    // A text the table refuses keeps the focus in this cell.
    if (!Check(text)) return false;  // the window has said why
    SetDescriptor(text);  // the stored value's text, kept past the edit
    return true;
}

bool LDREditText::Check(unsigned char* text) {
    // The check's alert runs a modal loop in which this cell idles again.
    mChecking = true;
    // ValidateCell may rewrite the text in place, which is why the caller stores the text
    // afterwards.
    const bool valid = mTable->ValidateCell(mColumn, mRow, text);
    mChecking = false;
    return valid;
}

void LDREditText::BeTarget() {
    // Any key played before the cell became the target is discarded here.
    if (mNoteEntry && mTable != nullptr) mTable->TakeLastNoteKey();  // only keys played from now on count
    Refresh();
    ProcessCommand(msg_ClearRowSelection, nullptr);
    LFastEditField::BeTarget();
}

void LDREditText::SpendTime(const EventRecord& event) {
    // The mChecking guard stops a played key from starting a second check while the first check's
    // alert is up.
    if (mNoteEntry && mTable != nullptr && IsTarget() && !mChecking) {
        if (const UInt8 key = mTable->TakeLastNoteKey(); key != 0) {
            Str255 text;
            // The played key is shown as its number and kept only if the table accepts it.
            NumToString(key, text);
            if (Check(text)) SetDescriptor(text);
        }
    }
    LFastEditField::SpendTime(event);
}

bool LDREditText::HandleKeyPress(const EventRecord& event) {
    // Key-up events and command-key combinations pass straight to the base field.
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
    // Only the click that makes the cell the target selects all of its text; later clicks place
    // the caret as usual.
    if (!wasTarget && IsTarget()) SelectAll();
}
