/*
 * Tests the instrument's table window through the headless host. Some tests call window methods
 * directly; others send clicks and keys so that focus moves among the cell panes as a user would
 * see it. Together they cover how cells are numbered and found, how typed values are checked and
 * stored, and how Tab and the arrow keys move between enabled cells. They also cover row
 * selection, the row commands and their menu status, clipboard use, window sizing and scrolling,
 * printing, the commands sent to the top commander, sorting during an edit, and rebuilding the
 * table after the model grows.
 */
#include <cstdlib>
#include <functional>
#include <memory>

#include "TableFixture.h"
#include "app/DorvuApp.h"
#include "app/editors/DRBankWindow.h"
#include "app/editors/DRInstWindow.h"
#include "app/editors/LDREditText.h"
#include "foundation/utilities/StringUtils.h"
#include "platform/powerplant/LFocusBox.h"
#include "platform/powerplant/UScrap.h"

namespace {

class InstTable : public InstFixture {
protected:
    // A row that plays an AIFF file: its edit cells are enabled.
    void GiveFile(int row, const char* name = "a.aif") {
        // Setting the file and AIFF kind changes only the model. UpdateRow brings the row's cells
        // in line with it, which enables the edit cells.
        inst->SetSndFile(row, SpecFor(name));
        inst->SetResNum(row, kResNumAIFF);
        window->UpdateRow(row);
    }
};

// The table starts with 16 rows. ChangeNumRows adds to the current count: +5000 stops at 1508,
// -1505 from 1508 leaves 3, and -10 from 3 stops at 1.
TEST_F(InstTable, CellsAreNumberedByColumnAndRowOverTheWholeTable) {
    EXPECT_EQ(window->GetNumRows(), 16);
    window->ChangeNumRows(5000);  // clamped to the maximum
    ASSERT_EQ(window->GetNumRows(), 1508);
    EXPECT_EQ(inst->GetNumRows(), 1508);
    // Rows on both sides of the thousandth are checked. For each cell, its ID must find that same
    // pane, and the ID must give back the same row and column.
    for (int row : {0, 999, 1000, 1507}) {
        for (int column = 0; column < 11; ++column) {
            const SInt32 id = window->GetPaneID(row, column);
            EXPECT_FALSE(id >= 1200 && id <= 1375);
            LPane* pane = window->FindPaneByID(id);
            ASSERT_EQ(pane, window->GetCellPane(row, column)) << row << "," << column;
            EXPECT_EQ(window->GetRowOfPane(id), row);
            EXPECT_EQ(window->GetColumnOfPane(id), column);
        }
        EXPECT_NE(window->FindPaneByID(kRowPanelBase + row), nullptr);
    }
    EXPECT_EQ(window->GetPaneID(5, 3), 3005);  // the fixed numbers of the first thousand rows
    // Once the table shrinks, the panes of removed rows can no longer be found, whether in the
    // first thousand rows or beyond.
    window->ChangeNumRows(-1505);
    EXPECT_EQ(window->GetNumRows(), 3);
    EXPECT_EQ(window->FindPaneByID(window->GetPaneID(1000, 4)), nullptr);
    EXPECT_EQ(window->FindPaneByID(3003), nullptr);
    window->ChangeNumRows(-10);
    EXPECT_EQ(window->GetNumRows(), 1);
}

TEST_F(InstTable, TypedValuesAreCheckedAndStored) {
    GiveFile(0);
    struct Case {
        int column;
        const char* typed;
        bool valid;
        const char* message;
    };
    // With middle C at 60, "C#4" is 61. "4294967297" is 2^32 + 1, which would read as 1 if cut to
    // 32 bits, yet it is refused.
    const Case cases[] = {
        {3, "60", true, ""},
        {3, "0", false, "Notes must be between 1 (C#-1) and 127 (G9)"},
        {5, "C#4", true, ""},
        {6, "-64", true, ""},
        {6, "64", false, "Pan must be between -64 and 63"},
        {7, "0", false, "Velocity must be between 1 and 127"},
        {9, "128", false, "Group must be between 0 (None) and 127"},
        {10, "4294967297", false, "Level must be between 0 and 127"},
        {10, "0", true, ""},
    };
    for (const Case& c : cases) {
        host.ClearRecords();
        Str255 text;
        CToPascalStr(c.typed, text);
        EXPECT_EQ(window->ValidateCell(c.column, 0, text), c.valid) << c.column << " " << c.typed;
        if (!c.valid) {
            EXPECT_EQ(AlertTexts(), std::vector<std::string>{c.message});
        }
    }
    // Only the valid cases were stored. Low note 60, root 61 and level 0 come from them. Pan ends
    // at 0 because "-64" went to column 6, which is a different column from the one GetPan reads
    // here. Group stays 0 because "128" was refused.
    EXPECT_EQ(inst->GetLoNote(0), 60);
    EXPECT_EQ(inst->GetPitch(0), 61);
    EXPECT_EQ(inst->GetPan(0), 0);
    EXPECT_EQ(inst->GetLevel(0), 0);
    EXPECT_EQ(inst->GetGroup(0), 0);
    // Raising middle C to 72 moves every note name down one octave, so the bounds in the message
    // read C#-2 and G8.
    DRInst::SetMiddleC(72);  // the note names as the application sets them
    host.ClearRecords();
    Str255 zero = {1, '0'};
    window->ValidateCell(4, 0, zero);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Notes must be between 1 (C#-2) and 127 (G8)"});
}

TEST_F(InstTable, TypingIntoACellStoresItAndABadValueKeepsTheTarget) {
    window->Show();
    GiveFile(0);
    LPane* level = window->GetCellPane(0, 10);
    ClickPane(window, level);
    ASSERT_TRUE(level == dynamic_cast<LPane*>(LCommander::GetTarget()));
    // "200" is refused on Return. The cell keeps both the focus and its text, and the level stays
    // unset at -1.
    host.TypeText("200");
    host.Key(char_Return);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Level must be between 0 and 127"});
    EXPECT_TRUE(level == dynamic_cast<LPane*>(LCommander::GetTarget()));
    EXPECT_EQ(TextOf(level), "200");
    EXPECT_EQ(inst->GetLevel(0), -1);

    // Three Backspaces clear "200". Storing "99" then ends the edit, and the target goes back to
    // the window.
    host.Key(char_Backspace);
    host.Key(char_Backspace);
    host.Key(char_Backspace);
    host.TypeText("99");
    host.Key(char_Return);
    EXPECT_EQ(inst->GetLevel(0), 99);
    EXPECT_EQ(LCommander::GetTarget(), window);
    EXPECT_EQ(TextOf(level), "99");
    EXPECT_TRUE(inst->IsModified());

    // A row-number click while a cell holds a bad value selects nothing.
    ClickPane(window, window->GetCellPane(0, 3));
    // A bad low note is typed, and then the row-number cell of row 2 is clicked. The click is
    // refused with an alert and selects no row. Since records were not cleared, the total is 2
    // alerts.
    host.TypeText("0");
    ClickPane(window, window->GetCellPane(2, 0));
    EXPECT_EQ(window->GetSelectedRow(), -1);
    EXPECT_EQ(host.Alerts().size(), 2u);
}

TEST_F(InstTable, DisabledCellsAreSkippedWhenMovingAlongAColumn) {
    window->Show();
    GiveFile(0);
    GiveFile(5);
    // Only rows 0 and 5 have files, so only their cells are enabled.
    ClickPane(window, window->GetCellPane(5, 9));  // group: an empty cell is a valid 0
    host.Key(char_DownArrow);  // rows 6.. are empty: wraps to row 0
    EXPECT_TRUE(window->GetCellPane(0, 9) == dynamic_cast<LPane*>(LCommander::GetTarget()));
    host.Key(char_UpArrow);
    EXPECT_TRUE(window->GetCellPane(5, 9) == dynamic_cast<LPane*>(LCommander::GetTarget()));
    // Clearing row 0 and updating it leaves row 5 as the only enabled cell in the column.
    inst->ClearRow(0);
    window->UpdateRow(0);
    host.Key(char_DownArrow);  // no other enabled cell in the column: the target stays
    EXPECT_TRUE(window->GetCellPane(5, 9) == dynamic_cast<LPane*>(LCommander::GetTarget()));
}

TEST_F(InstTable, TabMovesAlongTheRowsAndABadValueKeepsTheTarget) {
    window->Show();
    GiveFile(0);
    GiveFile(1);
    auto target = [] { return dynamic_cast<LPane*>(LCommander::GetTarget()); };
    // Rows with valid values in every cell, as the window stores typed ones.
    for (int row : {0, 1}) {
        for (const auto& [column, value] : std::vector<std::pair<int, const char*>>{
                 {3, "1"}, {4, "127"}, {5, "60"}, {7, "1"}, {8, "127"}}) {
            Str255 text;
            CToPascalStr(value, text);
            ASSERT_TRUE(window->ValidateCell(column, row, text));
        }
        window->UpdateRow(row);
    }
    ClickPane(window, window->GetCellPane(0, 3));  // low note of row 0
    host.Key(char_Tab);
    EXPECT_TRUE(window->GetCellPane(0, 4) == target());
    host.Key(char_Tab, shiftKey);
    EXPECT_TRUE(window->GetCellPane(0, 3) == target());
    // From the last column to the first cell of the next row, past its captions.
    ClickPane(window, window->GetCellPane(0, 10));
    // Tab from the last column goes to column 3 of the next row. Columns 0 to 2 (number, file,
    // kind) are passed over.
    host.Key(char_Tab);
    EXPECT_TRUE(window->GetCellPane(1, 3) == target());
    host.Key(char_Tab, shiftKey);
    EXPECT_TRUE(window->GetCellPane(0, 10) == target());
    // Rows 2.. have no file: from row 1's last cell Tab comes round to row 0.
    ClickPane(window, window->GetCellPane(1, 10));
    host.Key(char_Tab);
    EXPECT_TRUE(window->GetCellPane(0, 3) == target());
    EXPECT_TRUE(AlertTexts().empty());
    // A bad value keeps the target, with one alert.
    host.ClearRecords();
    // "0" typed into the low-note cell fails the check, so Tab stays put, and the typed text is
    // kept for correction.
    host.TypeText("0");
    host.Key(char_Tab);
    EXPECT_TRUE(window->GetCellPane(0, 3) == target());
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Notes must be between 1 (C#-1) and 127 (G9)"});
    EXPECT_EQ(TextOf(window->GetCellPane(0, 3)), "0");
}

TEST_F(InstTable, RowSelectionAndArrowKeys) {
    window->Show();
    // A click on a row-number cell selects that row and draws a focus box.
    ClickPane(window, window->GetCellPane(0, 0));
    EXPECT_EQ(window->GetSelectedRow(), 0);
    ASSERT_NE(window->GetFocusBox(), nullptr);
    // At the first row, Up does not move the selection.
    host.Key(char_UpArrow);
    EXPECT_EQ(window->GetSelectedRow(), 0);
    host.Key(char_DownArrow);
    EXPECT_EQ(window->GetSelectedRow(), 1);
    window->SelectRow(1);  // the selected row again clears the selection
    EXPECT_EQ(window->GetSelectedRow(), -1);
    EXPECT_EQ(window->GetFocusBox(), nullptr);
    // At the last of the 16 rows, Down does not move the selection.
    window->SelectRow(15);
    host.Key(char_DownArrow);
    EXPECT_EQ(window->GetSelectedRow(), 15);
}

TEST_F(InstTable, InsertAndDeleteRowKeepTheUsersClipboard) {
    GiveFile(0, "zero.aif");
    GiveFile(1, "one.aif");
    const char user[] = "user";
    // Puts the user's own 4 bytes on the clipboard under the instrument's type, to show that
    // inserting and deleting rows leave them there.
    UScrap::SetData(kInstClipType, user, 4);
    window->SelectRow(0);
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name;
    window->FindCommandStatus(cmd_InsertRow, enabled, usesMark, mark, name);
    EXPECT_TRUE(enabled);
    // The new empty row goes in at the selection. The old rows move down one, and the selection
    // follows the old row to 1.
    window->ObeyCommand(cmd_InsertRow, nullptr);
    EXPECT_EQ(window->GetNumRows(), 17);
    EXPECT_TRUE(window->IsRowEmpty(0));
    EXPECT_EQ(TextOf(window->GetCellPane(1, 1)), "zero.aif");
    EXPECT_EQ(TextOf(window->GetCellPane(2, 1)), "one.aif");
    EXPECT_EQ(window->GetSelectedRow(), 1);
    EXPECT_EQ(UScrap::GetData(kInstClipType, nullptr), 4);

    // The selected row 1, which holds zero.aif, is removed, so one.aif moves up to row 1.
    window->ObeyCommand(cmd_DeleteRow, nullptr);  // row 1 goes
    EXPECT_EQ(window->GetNumRows(), 16);
    EXPECT_EQ(TextOf(window->GetCellPane(1, 1)), "one.aif");
    EXPECT_EQ(UScrap::GetData(kInstClipType, nullptr), 4);

    // Selecting the selected row clears the selection, so the second call selects row 1 again.
    window->SelectRow(1);  // clears
    window->SelectRow(1);
    // Copy and Paste do go through the clipboard, replacing the user's data with one row of
    // kInstClipSize bytes.
    window->ObeyCommand(cmd_Copy, nullptr);
    window->SelectRow(3);
    window->ObeyCommand(cmd_Paste, nullptr);
    EXPECT_EQ(TextOf(window->GetCellPane(3, 1)), "one.aif");
    EXPECT_EQ(UScrap::GetData(kInstClipType, nullptr), static_cast<SInt32>(kInstClipSize));
}

TEST_F(InstTable, DeletingRowsWithoutFileLeavesOneEmptyRowAtLeast) {
    GiveFile(3, "three.aif");
    // The scripted alert answer lets the deletion go ahead. Of 16 rows, only row 3 has a file, so
    // one row is left.
    host.ScriptAlertAnswer(2);
    window->ObeyCommand(cmd_DeleteRowsWithoutFile, nullptr);
    ASSERT_EQ(window->GetNumRows(), 1);
    EXPECT_EQ(TextOf(window->GetCellPane(0, 1)), "three.aif");
    // ChangeNumRows(4) takes the table to 5 rows, and all are cleared. Deleting them all still
    // leaves one empty row.
    window->ChangeNumRows(4);
    for (int r = 0; r < 5; ++r) inst->ClearRow(r);
    host.ScriptAlertAnswer(2);
    window->ObeyCommand(cmd_DeleteRowsWithoutFile, nullptr);
    EXPECT_EQ(window->GetNumRows(), 1);
    EXPECT_TRUE(window->IsRowEmpty(0));
}

TEST_F(InstTable, AddRowsClampsToTheLimits) {
    // 16 + 4000 is more than the maximum, so the table stops at 1508 rows.
    host.ScriptOneString("4000");
    window->ObeyCommand(cmd_AddRows, nullptr);
    EXPECT_EQ(window->GetNumRows(), 1508);
    // The most negative 32-bit count takes the table down to the one-row minimum.
    host.ScriptOneString("-2147483648");
    window->ObeyCommand(cmd_AddRows, nullptr);
    EXPECT_EQ(window->GetNumRows(), 1);
}

// Rows added with Add Rows come into view: the window grows by the rows
// (24 pixels each) as far as the screen (1024 pixels high) allows, and the
// table scrolls to the first added row when they do not all fit.
TEST_F(InstTable, AddedRowsComeIntoView) {
    const struct {
        const char* added;
        SInt32 rows;
    } kCases[] = {{"4", 4}, {"100", 100}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.added);
        // Each case starts again from 16 rows at standard size, so the growth is measured from the
        // same window.
        window->ChangeNumRows(16 - window->GetNumRows());
        window->ResizeToStandardSize();
        window->Show();
        Rect before;
        window->GetGlobalBounds(before);
        host.ScriptOneString(c.added);
        window->ObeyCommand(cmd_AddRows, nullptr);
        ASSERT_EQ(window->GetNumRows(), 16 + c.rows);
        Rect after;
        window->GetGlobalBounds(after);
        EXPECT_EQ(after.top, before.top);
        // For 4 rows, the window must grow by 96 pixels. For 100 rows (2400 pixels), it stops
        // within the last row height of the screen's bottom.
        const bool fits = before.bottom + 24 * c.rows <= 1024;
        if (fits) {
            EXPECT_EQ(after.bottom - before.bottom, 24 * c.rows);
        } else {
            EXPECT_LE(after.bottom, 1024);
            EXPECT_GT(after.bottom, 1024 - 24);
        }
        // The row panel of the first added row (index 16) must show in full. The last added row
        // shows in full only when all the rows fit.
        const LPane* first = window->FindPaneByID(kRowPanelBase + 16);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetExposedHeight(), 24) << "the first added row does not show whole";
        const LPane* last = window->FindPaneByID(kRowPanelBase + 15 + c.rows);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetExposedHeight() == 24, fits);
    }
}

// The printout of a table of 40 rows is two pages (36 rows each); the column
// heads head both, and the last row is printed.
TEST_F(InstTable, ThePrintoutShowsTheColumnHeadsOnEveryPage) {
    window->Show();
    // 16 + 24 rows make 40, which is more than one 36-row page.
    host.ScriptOneString("24");
    window->ObeyCommand(cmd_AddRows, nullptr);
    ASSERT_EQ(window->GetNumRows(), 40);
    host.ClearDrawLog();
    const int before = host.PrintedPages();
    inst->DoPrint();
    EXPECT_EQ(host.PrintedPages() - before, 2);
    auto printed = [&](const std::string& text) {
        return std::count_if(host.DrawLog().begin(), host.DrawLog().end(), [&](const PP::DrawRecord& r) {
            return r.window == "print" && r.kind == PP::DrawRecord::Kind::Text && r.text == text;
        });
    };
    // Each column head is drawn once on each of the two pages, and the last row's number, "40", is
    // drawn once.
    for (const char* head : {"#", "Sample", "Kind", "Low", "High", "Root", "Pan", "Vel lo", "Vel hi", "Group", "Level"})
        EXPECT_EQ(printed(head), 2) << head;
    EXPECT_EQ(printed("40"), 1);
    // The heads are back in their window.
    EXPECT_EQ(window->FindPaneByID(kTableHeadsPane)->GetSuperView(), window);
}

}  // namespace

namespace {

TEST_F(InstTable, CommandStatusFollowsTheSelectionAndTheLimits) {
    // Reads the enabled flag that FindCommandStatus gives for a command.
    auto enabled = [this](CommandT command) {
        Boolean on = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name;
        window->FindCommandStatus(command, on, usesMark, mark, name);
        return static_cast<bool>(on);
    };
    // With the clipboard empty and no row selected, Cut and Insert Row are off, while Add Rows
    // stays on.
    UScrap::ClearData();
    EXPECT_FALSE(enabled(cmd_Cut));
    EXPECT_FALSE(enabled(cmd_InsertRow));
    EXPECT_TRUE(enabled(cmd_AddRows));
    window->SelectRow(2);
    EXPECT_TRUE(enabled(cmd_Copy));
    EXPECT_FALSE(enabled(cmd_Paste));  // nothing of the instrument's kind on the clipboard
    window->ObeyCommand(cmd_Copy, nullptr);
    EXPECT_TRUE(enabled(cmd_Paste));
    // At the 1508-row maximum, no row can be inserted or added.
    window->ChangeNumRows(2000);
    EXPECT_FALSE(enabled(cmd_InsertRow));
    EXPECT_FALSE(enabled(cmd_AddRows));
    // Going down 2000 rows leaves the one-row minimum, where neither delete command is allowed.
    window->ChangeNumRows(-2000);
    window->SelectRow(0);
    EXPECT_FALSE(enabled(cmd_DeleteRow));
    EXPECT_FALSE(enabled(cmd_DeleteRowsWithoutFile));
}

TEST_F(InstTable, TheWindowFitsTheScreenAndArrowsScrollToTheSelection) {
    window->Show();
    // 16 + 84 = 100 rows, at 24 pixels each, is 2400 pixels.
    window->ChangeNumRows(84);  // 100 rows: taller than the 1024-pixel screen
    SDimension16 standard;
    window->GetStandardSize(standard);  // zooming goes there; the window grows no taller by itself
    // The standard and largest heights are both 997 (1024 - 22 - 5).
    EXPECT_EQ(standard.height, 1024 - 22 - 5);
    Rect limits;
    window->GetMinMaxSize(limits);
    EXPECT_EQ(limits.bottom, 1024 - 22 - 5);
    auto* table = dynamic_cast<LView*>(window->FindPaneByID(kTableViewPane));
    ASSERT_NE(table, nullptr);
    SPoint32 before, after;
    table->GetScrollPosition(before);
    // The selection moves past the rows the window shows. Moving down to 61 must scroll the table
    // down, and Page Up must scroll back above row 61's top.
    window->SelectRow(60);  // below what the window shows
    host.Key(char_DownArrow);
    EXPECT_EQ(window->GetSelectedRow(), 61);
    table->GetScrollPosition(after);
    EXPECT_GT(after.v, before.v);
    host.Key(char_PageUp);
    table->GetScrollPosition(after);
    EXPECT_LT(after.v, 61 * kTableRowHeight);
}

}  // namespace

namespace {

TEST_F(InstTable, TheWindowTellsTheApplicationItsInstrumentAndRow) {
    window->Show();
    // Showing the window tells the top commander this instrument is current.
    EXPECT_TRUE(top.Received(cmd_CurrentInstActive));
    top.commands.clear();
    window->SelectRow(4);
    // The fixture's top commander records the row number passed with a command, so selecting row 4
    // reports 4.
    EXPECT_EQ(top.rows, std::vector<SInt32>{4});
    // Adding a row also asks for the envelope and tuning editors to be refilled, and marks the
    // document modified.
    window->ChangeNumRows(+1);
    EXPECT_TRUE(top.Received(cmd_RefillEnvelope));
    EXPECT_TRUE(top.Received(cmd_RefillTuning));
    EXPECT_TRUE(inst->IsModified());
}

// What comes in front of the instrument's window decides whether the floating
// editors leave the instrument: a bank's table, or no window at all, takes
// them away; a window that shows no document (the keyboard) leaves them on it.
TEST_F(InstTable, TheEditorsLeaveTheInstrumentOnlyForAnotherTableOrNone) {
    LWindow* plain = new LWindow(SWindowInfo{}, &top);
    LWindow* bank = WindowOf<DRBankWindow>(new DRBank(&top, nullptr, nullptr, true));
    const struct {
        const char* front;
        std::function<void()> bringForward;
        bool leaves;
    } kCases[] = {
        {"a window that shows no document", [&] { plain->Show(); }, false},
        {"a bank's table", [&] { bank->Show(); }, true},
        {"nothing", [&] { window->Hide(); }, true},
    };
    // Each case starts with only the instrument window shown and active, and with the recorded
    // commands cleared.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.front);
        plain->Hide();
        bank->Hide();
        window->Show();
        window->Select();
        ASSERT_TRUE(window->IsActive());
        top.commands.clear();
        c.bringForward();
        EXPECT_FALSE(window->IsActive());
        EXPECT_EQ(top.Received(cmd_CurrentInstInactive), c.leaves);
    }
    // The plain window belongs to no document, so it is closed here. The bank document is closed
    // with the others at teardown.
    plain->DoClose();
}

TEST_F(InstTable, SortingFirstEndsTheCellEdit) {
    window->Show();
    GiveFile(0, "b.aif");
    GiveFile(1, "a.aif");
    ClickPane(window, window->GetCellPane(0, 10));
    // "500" is out of range, so the sort first ends the edit, which is refused, and the rows do
    // not move.
    host.TypeText("500");
    window->ObeyCommand(cmd_SortColumn1, nullptr);  // refused edit: nothing is sorted by name
    EXPECT_EQ(TextOf(window->GetCellPane(0, 1)), "b.aif");
    // Two Backspaces leave "5", which is valid. It is stored in row 0 before the sort moves b.aif
    // and its level to row 1.
    host.Key(char_Backspace);
    host.Key(char_Backspace);
    window->ObeyCommand(cmd_SortColumn1, nullptr);
    EXPECT_EQ(LCommander::GetTarget(), window);
    EXPECT_EQ(TextOf(window->GetCellPane(1, 1)), "b.aif");
    EXPECT_EQ(inst->GetLevel(1), 5);  // stored in its own row before the rows moved
}

TEST_F(InstTable, ADocumentReadWithMoreRowsRebuildsTheTable) {
    // The model grows to 40 rows and gets a file in the last one without the window being told.
    // UpdateAllRows must rebuild the table to match it; the row-number cell counts from 1, so row
    // index 39 shows "40".
    inst->SetNumRows(40);
    inst->SetSndFile(39, SpecFor("last.aif"));
    inst->GetView()->UpdateAllRows();
    EXPECT_EQ(window->GetNumRows(), 40);
    EXPECT_EQ(TextOf(window->GetCellPane(39, 1)), "last.aif");
    EXPECT_EQ(TextOf(window->GetCellPane(39, 0)), "40");
}

}  // namespace
