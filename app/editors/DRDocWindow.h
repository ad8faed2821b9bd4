// The common base of the two document table windows (instrument and bank): a
// grid with one row of panes per document row, built from the one-row
// template of the window's layout. It owns the row selection and its focus
// box, the building and cutting of the grid when the row count changes,
// keyboard paging and row moves, moving the edit target along a column, the
// row commands (cut, copy, paste, clear, insert, delete, add rows, delete
// rows without a file) and a queue of dropped files that the subclass turns
// into rows at the next idle pass.
//
// Cells are numbered column base + row (GetPaneID); row panels 13000 + row.
// A caption's pane ID is also the message it broadcasts, and so the command
// that reaches the window when it is clicked.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "app/editors/CellTable.h"
#include "engine/SystemLimits.h"
#include "foundation/windows/CStdWindow.h"
#include "model/DRDocHooks.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LDragAndDrop.h"
#include "platform/powerplant/LPeriodical.h"

class CStdView;
class DRDoc;
class LDRCaption;
class LDREditText;
class LFocusBox;
class LPicture;

// Pane IDs and commands of the table windows.
enum : PaneIDT {
    kTableScrollerPane = 1,
    kTableViewPane = 4,
    kTableHeadsPane = 5,
    kRowPanelBase = 13000,
};
enum : CommandT {
    cmd_TableEndEdit = 1204,
    cmd_ClearRowSelection = 1279,
    cmd_InsertRow = 1280,
    cmd_DeleteRow = 1281,
    cmd_RefillEnvelope = 1282,
    cmd_RefillTuning = 1297,
    cmd_PreviousRowCell = 1311,
    cmd_NextRowCell = 1312,
    cmd_TablePageUp = 1345,
    cmd_TablePageDown = 1346,
    cmd_AddRows = 1351,
    cmd_DeleteRowsWithoutFile = 1352,
};
constexpr SInt32 kTableRowHeight = 24;
constexpr SInt32 kExtendedCellBase = 100000;
constexpr SInt32 kFixedNumberRows = 1000;
constexpr SInt32 kMaxDroppedFiles = kMaxInstRows;  // as many as an instrument has rows

// A column of a table: its template pane (row 0) and whether it is a caption.
struct TableColumn {
    PaneIDT base;
    bool caption;
};

class DRDocWindow : public CStdWindow, public LDragAndDrop, public LPeriodical, public CellTable {
public:
    // Builds a table window of a layout for its document, with its table; the
    // framework's exception 'nilP' when the layout makes another kind of window.
    template <class TableWindow>
    static LWindow* MakeFor(ResIDT layoutID, LCommander* document) {
        LWindow* window = CStdWindow::CreateWindow(layoutID, document);
        auto* table = dynamic_cast<TableWindow*>(window);
        if (table == nullptr) {
            delete window;
            LException::Throw(err_NilPointer);
        }
        table->BuildTable();
        return window;
    }

    // columns: the subclass's column table, in column order (kept by pointer).
    DRDocWindow(LStream* stream, std::span<const TableColumn> columns);
    ~DRDocWindow() override;

    void SpendTime(const EventRecord& event) override;
    virtual void UpdateAllRows() {}
    virtual void BuildTable() {}
    // The cells' table (CellTable): every typed text is valid unless a
    // subclass checks it.
    bool ValidateCell(SInt32 column, SInt32 row, unsigned char* text) override;
    SInt32 GetRowOfPane(SInt32 paneID) override;
    SInt32 GetColumnOfPane(SInt32 paneID) override;
    virtual void SelectRow(SInt32 row);
    virtual void UpdateCell(SInt32 row, SInt32 column) { (void)row, (void)column; }
    virtual SInt32 GetNumColumns() { return static_cast<SInt32>(mColumns.size()); }
    virtual void UpdateRow(SInt32 row);
    virtual void EnableRowCells(SInt32 row) { (void)row; }
    bool ItemIsAcceptable(DragReference drag, ItemReference item) override;
    void ReceiveDragItem(DragReference drag, ItemReference item, FlavorFlags flags, Rect& itemBounds) override;
    virtual void ProcessDroppedFiles() = 0;
    virtual void SelectPreviousRowCell();
    virtual void SelectNextRowCell();
    // Rows 0 to 999: base[column] + row. Beyond, where those numbers would meet
    // other columns', kExtendedCellBase + 1000 * column + (row - 1000).
    virtual SInt32 GetPaneID(SInt32 row, SInt32 column);
    virtual SInt32 GetMaxRows() { return 0; }
    virtual bool IsRowEmpty(SInt32 row) { (void)row; return false; }
    // The rows of a new document of the window's kind.
    virtual SInt32 GetNewDocumentRows() { return 1; }

    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    bool HandleKeyPress(const EventRecord& event) override;

    void ChangeNumRows(SInt32 delta);
    SInt32 FindFirstEmptyRow();
    void FitToRows();
    // The window's height that shows a table image of this height, within the screen.
    SInt16 HeightForImage(SInt32 imageHeight) const;
    // Rows the user added come into view: the window grows toward the height
    // that shows every row, as far as the screen below it allows.
    void GrowToRows();
    // The table scrolls to show rows first to last, or as many of them from
    // the first as it can.
    void RevealRows(SInt32 first, SInt32 last);
    void ResizeToStandardSize();
    // The height a new document's window opens at (its rows, within the
    // screen), kept within the size limits of the rows shown now.
    void ResizeToNewDocumentHeight();

    SInt32 GetSelectedRow() const { return mSelectedRow; }
    SInt32 GetNumRows() const { return static_cast<SInt32>(mNumRows); }
    SInt32 GetBuiltRows() const { return mBuiltRows; }
    SInt16 GetDroppedCount() const { return mDroppedCount; }
    LFocusBox* GetFocusBox() const { return mFocusBox; }
    DRDoc* GetDocument() const { return mDocument; }
    // The pane of a built cell (caption or edit cell), or null.
    LPane* GetCellPane(SInt32 row, SInt32 column) const;

protected:
    void FinishCreateSelf() override;
    // The table-building procedure with the window's columns.
    void BuildRows();
    // Shown when a row's panes cannot be made; building stops there.
    virtual void ReportBuildFailure() {}
    // Makes the window the target (ending a cell edit); false when the cell refused.
    bool EndCellEdit();
    // The text of a column's head (inside pane 5, in column order); empty when there is none.
    void ColumnHeadText(SInt32 column, Str255 outText);
    // Finds a pane of the window; the framework's exception 'nilP' when missing.
    LPane* RequirePane(PaneIDT id);
    LDREditText* GetEditCell(SInt32 row, SInt32 column) const;
    LDRCaption* GetCaption(SInt32 row, SInt32 column) const;
    void SendModified();
    // Puts a text into a built cell; the framework's exception 'nilP' when there is none.
    void ShowCellText(SInt32 row, SInt32 column, ConstStr255Param text);
    // A typed number; a text of more digits than any cell takes is out of every range.
    static SInt32 TypedNumber(ConstStr255Param text);
    // Moves rows first .. last - 1 up by one through the clipboard (row r takes r + 1).
    void ShiftRowsUp(SInt32 first, SInt32 last);

    DRDoc* mDocument = nullptr;
    std::unique_ptr<HFSFlavor[]> mDroppedFiles;
    std::unique_ptr<UInt8[]> mDropAccepted;
    SInt32 mSelectedRow = -1;
    LFocusBox* mFocusBox = nullptr;
    SInt16 mDroppedCount = 0;
    UInt32 mNumRows = 1;
    SDimension32 mImageSize;
    SDimension16 mFrameSize;
    SInt32 mBuiltRows = 1;
    SInt16 mChromeHeight = 0;  // the window's height around the table view

private:
    // Where a new table window opens: the first step down the diagonal from
    // the first document's place that no other table window starts at.
    Point FreeDocumentPlace() const;

    // What the document asks of its window (DRDoc::SetView).
    class DocLink : public DRDocView {
    public:
        explicit DocLink(DRDocWindow& window) : mWindow(window) {}
        void UpdateRow(int row) override;
        void UpdateAllRows() override;
        void SetTitle(ConstStr255Param title) override;
        void ShowMessage(Boolean show) override;
        void KeepPositionIn(LFile* file) override;
        void ShowAsNew() override;
        void ShowAsOpened() override;

    private:
        DRDocWindow& mWindow;
    };
    friend class DocLink;
    virtual void ShowDocMessage(Boolean show) { (void)show; }

    void MoveTargetInColumn(bool next);
    // Tab and Shift-Tab: the next or previous enabled cell along the rows.
    void MoveTargetAlongRows(bool forward);
    void DeleteBuiltRows(SInt32 fromRow);
    void CloneRow(SInt32 row, LView* table, LPicture* panelTemplate);
    void InsertRow(SInt32 s);
    void DeleteRow(SInt32 s);
    void AddRows();
    void DeleteRowsWithoutFile();

    DocLink mDocLink{*this};
    std::span<const TableColumn> mColumns;
    std::vector<LPane*> mCells;        // row * columns + column, built rows only
    std::vector<LPicture*> mRowPanels; // built rows only
};
