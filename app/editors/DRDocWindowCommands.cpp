// The table windows' row commands, their status, and the window's own keys.
#include <algorithm>

#include "app/editors/DRDocWindow.h"
#include "foundation/windows/CMessage.h"
#include "model/DRDoc.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LFocusBox.h"
#include "platform/powerplant/LScrollerView.h"
#include "platform/powerplant/UModalDialogs.h"
#include "platform/powerplant/UScrap.h"

namespace {
constexpr ResIDT kAddRowsDialog = 1012;
constexpr PaneIDT kAddRowsField = 3;
// The answer ConfirmAction gives for going ahead; any other answer leaves the rows untouched.
constexpr SInt16 kConfirmContinue = 2;

// Sort columns 1 to 9 form one range of commands; the tenth is tested on its own.
bool IsSortCommand(CommandT command) {
    return (command >= cmd_SortColumn1 && command <= cmd_SortColumn9) || command == cmd_SortColumn10;
}

// The table column a sort command sorts by (1 to 10).
SInt32 SortColumnOf(CommandT command) {
    // For example, cmd_SortColumn1 + 2 gives column 3.
    return command == cmd_SortColumn10 ? 10 : static_cast<SInt32>(command - cmd_SortColumn1 + 1);
}

// True when the pane shows its whole height (not scrolled out of view).
bool FullyVisible(const LPane* pane) {
    // Compares the height left exposed inside the scroller with the pane's full frame height.
    SDimension16 size;
    pane->GetFrameSize(size);
    return pane->GetExposedHeight() == size.height;
}
}  // namespace

// SwitchTarget returns false when the current target, an edit cell, refuses to give up.
bool DRDocWindow::EndCellEdit() { return SwitchTarget(this); }

bool DRDocWindow::ObeyCommand(CommandT command, void* param) {
    // With no row selected (-1), the row commands do nothing but still count as handled.
    const SInt32 s = mSelectedRow;
    switch (command) {
        case cmd_Cut:
            if (s < 0) return true;
            // These calls are virtual, so a subclass sees the copy and the clear as commands of
            // their own.
            ObeyCommand(cmd_Copy, nullptr);
            ObeyCommand(cmd_Clear, nullptr);
            SendModified();
            return true;
        case cmd_Copy:
            if (s >= 0) mDocument->RowToClip(s);
            return true;
        case cmd_Paste:
        case cmd_Clear:
            if (s < 0) return true;
            // Paste writes the clipboard into the row and Clear empties it; either way the row is
            // redrawn from the document.
            command == cmd_Paste ? mDocument->ClipToRow(s) : mDocument->ClearRow(s);
            UpdateRow(s);
            SendModified();
            return true;
        case cmd_InsertRow:
            if (s >= 0) InsertRow(s);
            return true;
        case cmd_DeleteRow:
            if (s >= 0) DeleteRow(s);
            return true;
        case cmd_AddRows: AddRows(); return true;
        case cmd_DeleteRowsWithoutFile: DeleteRowsWithoutFile(); return true;
        case cmd_ClearRowSelection:
            // The selected row is selected again through the virtual SelectRow, so a subclass's
            // selection work runs once more.
            if (s >= 0) SelectRow(s);
            return true;
        case cmd_TableEndEdit: SwitchTarget(this); return true;
        case cmd_PreviousRowCell: SelectPreviousRowCell(); return true;
        case cmd_NextRowCell: SelectNextRowCell(); return true;
        case cmd_TablePageUp:
        case cmd_TablePageDown: {
            // RequirePane throws when the scroller pane is missing, and ThrowIfNil_ throws when it
            // is not a scroller view.
            auto* scroller = dynamic_cast<LScrollerView*>(RequirePane(kTableScrollerPane));
            ThrowIfNil_(scroller);
            scroller->VertScroll(command == cmd_TablePageUp ? kControlPageUpPart : kControlPageDownPart);
            return true;
        }
        default: break;
    }
    // Sorting ends a cell edit first; a refused edit (its alert shown) sorts nothing.
    if (IsSortCommand(command) && !EndCellEdit()) return true;
    return CStdWindow::ObeyCommand(command, param);
}

void DRDocWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                    Str255 outName) {
    const bool selected = mSelectedRow != -1;
    const SInt32 rows = static_cast<SInt32>(mNumRows);
    switch (command) {
        case cmd_Cut:
        case cmd_Copy:
        case cmd_Clear: outEnabled = selected; return;
        case cmd_Paste:
            // GetData with no handle gives the size of the clipboard data of that type, so a
            // positive size means there is something to paste.
            outEnabled = selected && UScrap::GetData(mDocument->GetClipType(), nullptr) > 0;
            return;
        // Growing needs room under GetMaxRows, which the base sets to 0, so a base window never
        // enables it. Deleting keeps at least one row.
        case cmd_InsertRow: outEnabled = selected && rows < GetMaxRows(); return;
        case cmd_DeleteRow: outEnabled = selected && rows > 1; return;
        case cmd_AddRows: outEnabled = rows < GetMaxRows(); return;
        case cmd_DeleteRowsWithoutFile: outEnabled = rows > 1; return;
        default: break;
    }
    if (IsSortCommand(command)) {
        // A column this table has, named as its head shows it.
        const SInt32 column = SortColumnOf(command);
        // Column numbers count from 0 in GetNumColumns, so a table of 8 columns enables sorts 1 to
        // 7.
        outEnabled = column < GetNumColumns();
        if (outEnabled) ColumnHeadText(column, outName);
        return;
    }
    CStdWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void DRDocWindow::ColumnHeadText(SInt32 column, Str255 outText) {
    // The empty Pascal string is set first, so every early return leaves valid text.
    outText[0] = 0;
    auto* heads = dynamic_cast<LView*>(FindPaneByID(kTableHeadsPane));
    if (heads == nullptr || column < 0 || column >= static_cast<SInt32>(heads->GetSubPanes().size())) return;
    heads->GetSubPanes()[static_cast<std::size_t>(column)]->GetDescriptor(outText);
}

bool DRDocWindow::HandleKeyPress(const EventRecord& event) {
    const auto key = static_cast<unsigned char>(event.message & charCodeMask);
    // Key-down and auto-key events without Command are handled here; key-up and Command keys go to
    // the base.
    const bool plain = event.what != keyUp && (event.modifiers & cmdKey) == 0;
    if (!plain) return CStdWindow::HandleKeyPress(event);
    switch (key) {
        case char_Tab: MoveTargetAlongRows((event.modifiers & shiftKey) == 0); return true;
        case char_PageUp: ObeyCommand(cmd_TablePageUp, nullptr); return true;
        case char_PageDown: ObeyCommand(cmd_TablePageDown, nullptr); return true;
        case char_UpArrow:
            // Up stops at row 0 and does nothing without a selection. When the focus box is then
            // partly scrolled out, the table pages rather than scrolling one row.
            if (mSelectedRow > 0) SelectRow(mSelectedRow - 1);
            if (mFocusBox != nullptr && !FullyVisible(mFocusBox)) ObeyCommand(cmd_TablePageUp, nullptr);
            return true;
        case char_DownArrow:
            // Down stops at the last live row, mNumRows - 1.
            if (mSelectedRow >= 0 && mSelectedRow < static_cast<SInt32>(mNumRows) - 1) SelectRow(mSelectedRow + 1);
            if (mFocusBox != nullptr && !FullyVisible(mFocusBox)) ObeyCommand(cmd_TablePageDown, nullptr);
            return true;
        default: return CStdWindow::HandleKeyPress(event);
    }
}

// --- Row moves through the clipboard (the user's clipboard is kept aside) ---

void DRDocWindow::ShiftRowsUp(SInt32 first, SInt32 last) {
    // With first 2 and last 5, rows 2, 3 and 4 take 3, 4 and 5, and row 5 keeps its content.
    // Callers wrap this in SaveClip and RestoreClip.
    for (SInt32 r = first; r < last; ++r) {
        mDocument->RowToClip(r + 1);
        mDocument->ClipToRow(r);
    }
}

void DRDocWindow::InsertRow(SInt32 s) {
    // At the maximum the last row would be pushed out of the table.
    if (static_cast<SInt32>(mNumRows) >= GetMaxRows()) return;
    // Each row move goes through the clipboard, so the user's clipboard is saved first and
    // restored at the end.
    mDocument->SaveClip();
    // The count grows first so the new last row exists. The loop then runs bottom-up so each row
    // is copied before it is overwritten: with 5 rows and s = 2, rows 5, 4 and 3 take 4, 3 and 2,
    // then row 2 is cleared.
    ChangeNumRows(+1);
    for (SInt32 r = static_cast<SInt32>(mNumRows) - 1; r > s; --r) {
        mDocument->RowToClip(r - 1);
        mDocument->ClipToRow(r);
        UpdateRow(r);
    }
    mDocument->ClearRow(s);
    UpdateRow(s);
    if (s < static_cast<SInt32>(mNumRows) - 1) SelectRow(s + 1);  // the selection follows its row
    mDocument->RestoreClip();
    SendModified();
}

void DRDocWindow::DeleteRow(SInt32 s) {
    if (mNumRows <= 1) return;
    mDocument->SaveClip();
    // With 5 rows and s = 1, rows 1, 2 and 3 take 2, 3 and 4; ChangeNumRows then cuts the last
    // row.
    for (SInt32 r = s; r < static_cast<SInt32>(mNumRows) - 1; ++r) {
        mDocument->RowToClip(r + 1);
        mDocument->ClipToRow(r);
        UpdateRow(r);
    }
    ChangeNumRows(-1);
    // When the count change leaves no row selected, the new last row is selected.
    if (mSelectedRow == -1) SelectRow(static_cast<SInt32>(mNumRows) - 1);
    mDocument->RestoreClip();
    SendModified();
}

void DRDocWindow::AddRows() {
    // The dialog opens showing "1" as a Pascal string; Cancel leaves the rows as they are.
    Str255 text = {1, '1'};
    if (!UModalDialogs::AskForOneString(this, kAddRowsDialog, kAddRowsField, text)) return;
    SInt32 count = 0;
    StringToNum(text, &count);
    const SInt32 old = static_cast<SInt32>(mNumRows);
    ChangeNumRows(count);
    // The loop runs to the count after the change, so only rows that ChangeNumRows actually added
    // are cleared and drawn.
    for (SInt32 r = old; r < static_cast<SInt32>(mNumRows); ++r) {
        mDocument->ClearRow(r);
        UpdateRow(r);
    }
    RevealRows(old, static_cast<SInt32>(mNumRows) - 1);
}

void DRDocWindow::DeleteRowsWithoutFile() {
    if (CMessage::ConfirmAction("This will delete all lines that do not have a sample/instrument assigned and can "
                                "NOT be undone. Are you sure you want to continue?"_p) != kConfirmContinue)
        return;
    mDocument->SaveClip();
    const SInt32 rows = static_cast<SInt32>(mNumRows);
    SInt32 deleted = 0;
    // Walking bottom-up means a shift moves only rows already visited. With 4 rows and rows 1 and
    // 3 unassigned, row 3 needs no move, then row 1 takes row 2, and two rows are cut, leaving old
    // rows 0 and 2.
    for (SInt32 r = rows - 1; r >= 0; --r) {
        if (mDocument->IsAssigned(r)) continue;
        // Rows past the live end are already gone; only the live ones move.
        ShiftRowsUp(r, rows - deleted - 1);
        ++deleted;
        // When every row is unassigned, one row is kept back from the count and cleared.
        if (deleted == rows) {
            --deleted;  // one empty row stays
            mDocument->ClearRow(0);
        }
    }
    if (deleted > 0) {
        ChangeNumRows(-deleted);
        // Many rows may have moved, so every row is redrawn.
        UpdateAllRows();
    }
    mDocument->RestoreClip();
    SendModified();
}
