/*
 * Shows a document as a grid of rows, each made of a row panel plus one pane per column. Row 0 is
 * the layout's template, and later rows are clones of it moved down by kTableRowHeight. Pane IDs
 * encode row and column, so cell messages can be mapped back to a cell. Subclasses supply the
 * columns, cell texts, validation and drop handling. The document calls back through mDocLink, and
 * dropped files wait until idle time.
 */
#include "app/editors/DRDocWindow.h"

#include <algorithm>

#include "app/editors/CStdView.h"
#include "app/editors/LDRCaption.h"
#include "app/editors/LDREditText.h"
#include "app/editors/WindowPlaces.h"
#include "model/DRDoc.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LFocusBox.h"
#include "platform/powerplant/LPicture.h"
#include "platform/powerplant/UDesktop.h"

namespace {
constexpr SInt16 kMenuBarHeight = 22;
constexpr SInt16 kDesktopBottomMargin = 5;
}  // namespace

// mColumns is a span over the subclass's column table, which must outlive the window. Each drop
// buffer holds kMaxDroppedFiles entries.
DRDocWindow::DRDocWindow(LStream* stream, std::span<const TableColumn> columns)
    : CStdWindow(stream),
      LDragAndDrop(this, this),
      mDroppedFiles(std::make_unique<HFSFlavor[]>(kMaxDroppedFiles)),
      mDropAccepted(std::make_unique<UInt8[]>(kMaxDroppedFiles)),
      mColumns(columns) {}

// The document is going too (it deletes its window last): it is not told.
DRDocWindow::~DRDocWindow() { delete mFocusBox; }

void DRDocWindow::FinishCreateSelf() {
    mDocument = dynamic_cast<DRDoc*>(GetSuperCommander());
    ThrowIfNil_(mDocument);
    mNumRows = static_cast<UInt32>(std::clamp(mDocument->GetNumRows(), 1, static_cast<int>(GetMaxRows())));
    GetFrameSize(mFrameSize);
    const Point place = FreeDocumentPlace();
    MoveWindowTo(place.h, place.v);
    auto* table = dynamic_cast<CStdView*>(FindPaneByID(kTableViewPane));
    ThrowIfNil_(table);
    // Recorded before any row is cloned, so mImageSize is the image of the one-row template;
    // BuildRows and ResizeToNewDocumentHeight extend it by whole rows.
    table->GetImageSize(mImageSize);
    SDimension16 tableFrame;
    table->GetFrameSize(tableFrame);
    // Everything in the window except the table; HeightForImage adds this height back to the rows.
    mChromeHeight = static_cast<SInt16>(mFrameSize.height - tableFrame.height);
    StartIdling();
    if (IsOnDuty())
        SwitchTarget(this);
    else
        SetLatentSub(nullptr);
    // The document is linked only after the template's sizes are recorded, and
    // DocLink::UpdateAllRows depends on them when it builds the table.
    mDocument->SetView(&mDocLink);
    CStdWindow::FinishCreateSelf();
}

// Cascades from kFirstDocumentLeft and kFirstDocumentTop by kDocumentStep on both axes. It returns
// the first spot whose top left corner no other visible document window occupies exactly; windows
// elsewhere do not block a spot.
Point DRDocWindow::FreeDocumentPlace() const {
    using namespace windowplaces;
    Rect desktop;
    UDesktop::GetDesktopBounds(desktop);
    auto taken = [this](SInt16 left, SInt16 top) {
        for (LWindow* window : UDesktop::Windows()) {
            if (window == this || dynamic_cast<const DRDocWindow*>(window) == nullptr || !window->IsVisible())
                continue;
            Rect bounds;
            window->GetGlobalBounds(bounds);
            if (bounds.left == left && bounds.top == top) return true;
        }
        return false;
    };
    // Back at the first place when the next step would take the window's
    // upper half off the desktop.
    for (SInt16 left = kFirstDocumentLeft, top = kFirstDocumentTop;
         top + mFrameSize.height / 2 < desktop.bottom && left + mFrameSize.width / 2 < desktop.right;
         left += kDocumentStep, top += kDocumentStep) {
        if (!taken(left, top)) return Point{.v = top, .h = left};
    }
    return Point{.v = kFirstDocumentTop, .h = kFirstDocumentLeft};
}

LPane* DRDocWindow::RequirePane(PaneIDT id) {
    LPane* pane = FindPaneByID(id);
    ThrowIfNil_(pane);
    return pane;
}

// --- Cell numbering ---

SInt32 DRDocWindow::GetPaneID(SInt32 row, SInt32 column) {
    // Rows below kFixedNumberRows are numbered from the column's base. Later rows share one range
    // from kExtendedCellBase, with kFixedNumberRows IDs per column: row kFixedNumberRows + 2 of
    // column 3 gets kExtendedCellBase + 3 × kFixedNumberRows + 2.
    if (column < 0 || column >= GetNumColumns()) return 0;
    if (row < kFixedNumberRows) return mColumns[static_cast<std::size_t>(column)].base + row;
    return kExtendedCellBase + kFixedNumberRows * column + (row - kFixedNumberRows);
}

SInt32 DRDocWindow::GetColumnOfPane(SInt32 paneID) {
    if (paneID >= kExtendedCellBase) {
        // An extended ID's column is its offset divided by kFixedNumberRows. A column past the
        // table falls back to 0.
        const SInt32 column = (paneID - kExtendedCellBase) / kFixedNumberRows;
        return column < GetNumColumns() ? column : 0;
    }
    // Fixed IDs are matched only up to the current row count. An ID that fits no column gives
    // column 0, so callers compare GetPaneID of the result with the ID.
    const SInt32 rows = std::min<SInt32>(static_cast<SInt32>(mNumRows), kFixedNumberRows);
    for (SInt32 c = 0; c < GetNumColumns(); ++c) {
        const SInt32 base = mColumns[static_cast<std::size_t>(c)].base;
        if (paneID >= base && paneID < base + rows) return c;
    }
    return 0;
}

SInt32 DRDocWindow::GetRowOfPane(SInt32 paneID) {
    const SInt32 column = GetColumnOfPane(paneID);
    if (paneID >= kExtendedCellBase)
        return kFixedNumberRows + (paneID - kExtendedCellBase) - kFixedNumberRows * column;
    return GetNumColumns() > 0 ? paneID - mColumns[static_cast<std::size_t>(column)].base : 0;
}

LPane* DRDocWindow::GetCellPane(SInt32 row, SInt32 column) const {
    if (row < 0 || row >= mBuiltRows || column < 0 || column >= static_cast<SInt32>(mColumns.size())) return nullptr;
    // mCells is stored row by row with one slot per column: with nine columns, row 2 column 3 sits
    // at index 21. Rows past mBuiltRows give null.
    const std::size_t at = static_cast<std::size_t>(row) * mColumns.size() + static_cast<std::size_t>(column);
    return at < mCells.size() ? mCells[at] : nullptr;
}

LDREditText* DRDocWindow::GetEditCell(SInt32 row, SInt32 column) const {
    return dynamic_cast<LDREditText*>(GetCellPane(row, column));
}

LDRCaption* DRDocWindow::GetCaption(SInt32 row, SInt32 column) const {
    return dynamic_cast<LDRCaption*>(GetCellPane(row, column));
}

void DRDocWindow::ShowCellText(SInt32 row, SInt32 column, ConstStr255Param text) {
    LPane* cell = GetCellPane(row, column);
    ThrowIfNil_(cell);
    cell->SetDescriptor(text);
}

// --- Rows ---

bool DRDocWindow::ValidateCell(SInt32, SInt32, unsigned char*) { return true; }

void DRDocWindow::UpdateRow(SInt32 row) {
    for (SInt32 c = 0; c < GetNumColumns(); ++c) UpdateCell(row, c);
    EnableRowCells(row);
}

void DRDocWindow::SelectRow(SInt32 row) {
    if (mSelectedRow != -1 && mFocusBox != nullptr) {
        mFocusBox->Hide();
        delete mFocusBox;
        mFocusBox = nullptr;
    }
    // The old focus box always goes first. Choosing the already selected row again, or a row
    // outside 0 to mNumRows − 1, leaves no row selected; a negative row becomes huge as unsigned
    // and also fails the test.
    if (row == mSelectedRow || static_cast<UInt32>(row) >= mNumRows) {
        mSelectedRow = -1;
        return;
    }
    mSelectedRow = row;
    LPane* panel = RequirePane(kRowPanelBase + row);
    mFocusBox = new LFocusBox;
    mFocusBox->AttachPane(panel, true);
    // Shrunk by 6 and moved by 3, the box lies 3 pixels inside the row panel on every side.
    mFocusBox->ResizeFrameBy(-6, -6, true);
    mFocusBox->MoveBy(3, 3, true);
}

SInt32 DRDocWindow::FindFirstEmptyRow() {
    for (SInt32 r = 0; r < static_cast<SInt32>(mNumRows); ++r)
        if (IsRowEmpty(r)) return r;
    return -1;
}

void DRDocWindow::ChangeNumRows(SInt32 delta) {
    const SInt32 old = static_cast<SInt32>(mNumRows);
    // 64 bits: a typed count near the 32-bit limits must clamp, not wrap.
    const SInt64 wanted = static_cast<SInt64>(old) + delta;
    const SInt32 count = static_cast<SInt32>(std::clamp<SInt64>(wanted, 1, GetMaxRows()));
    // An unchanged count does nothing, and the document is not marked as changed.
    if (count == old) return;
    mDocument->SetNumRows(count);
    // The selection is cleared before rebuilding, since its row panel may be deleted, and set
    // again afterwards. If that row now lies past the count, it stays cleared.
    if (mSelectedRow != -1) {
        const SInt32 selected = mSelectedRow;
        SelectRow(selected);
        BuildTable();
        SelectRow(selected);
    } else {
        BuildTable();
    }
    if (count > old) GrowToRows();
    ObeyCommand(cmd_RefillEnvelope, nullptr);
    ObeyCommand(cmd_RefillTuning, nullptr);
    SendModified();
}

SInt32 DRDocWindow::TypedNumber(ConstStr255Param text) {
    int digits = 0;
    // Digits are counted anywhere in the text. More than six, as in 1234567, gives 0x7FFFFFFF, far
    // beyond every table range, and such text never reaches StringToNum.
    for (int i = 1; i <= text[0]; ++i) digits += text[i] >= '0' && text[i] <= '9';
    if (digits > 6) return 0x7FFFFFFF;
    SInt32 n = 0;
    StringToNum(text, &n);
    return n;
}

void DRDocWindow::SendModified() { ObeyCommand(cmd_DocChanged, nullptr); }

// --- Building the grid ---

void DRDocWindow::DeleteBuiltRows(SInt32 fromRow) {
    if (mSelectedRow >= fromRow) SelectRow(mSelectedRow);  // its panel goes
    const std::size_t columns = mColumns.size();
    // Row 0 is the layout's template and is never deleted: with five rows built and fromRow 0,
    // rows 4 to 1 go and one row stays.
    for (SInt32 r = mBuiltRows - 1; r >= std::max<SInt32>(fromRow, 1); --r) {
        delete mRowPanels[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < columns; ++c) delete mCells[static_cast<std::size_t>(r) * columns + c];
    }
    mBuiltRows = std::min(mBuiltRows, std::max<SInt32>(fromRow, 1));
    mRowPanels.resize(static_cast<std::size_t>(mBuiltRows));
    mCells.resize(static_cast<std::size_t>(mBuiltRows) * columns);
}

// Brings the built rows in line with the document's row count. Surplus rows are deleted, the
// template row's panes are wired again, and missing rows are cloned. Then the table image and the
// window are resized to the result.
void DRDocWindow::BuildRows() {
    mNumRows = static_cast<UInt32>(std::clamp(mDocument->GetNumRows(), 1, static_cast<int>(GetMaxRows())));
    if (mBuiltRows > static_cast<SInt32>(mNumRows)) DeleteBuiltRows(static_cast<SInt32>(mNumRows));

    auto* table = dynamic_cast<CStdView*>(FindPaneByID(kTableViewPane));
    ThrowIfNil_(table);
    RequirePane(kTableHeadsPane);
    auto* panel = dynamic_cast<LPicture*>(FindPaneByID(kRowPanelBase));
    ThrowIfNil_(panel);
    // Row 0's slots in mCells are made only on the first build; the loop below fills them with the
    // template's panes.
    if (mRowPanels.empty()) {  // row 0: the layout's template row
        mRowPanels.push_back(panel);
        mCells.assign(mColumns.size(), nullptr);
    }
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        LPane* pane = FindPaneByID(mColumns[c].base);
        if (mColumns[c].caption) {
            auto* caption = dynamic_cast<LDRCaption*>(pane);
            ThrowIfNil_(caption);
            // A caption's message is its own pane ID, which the subclass's ObeyCommand maps back
            // to a cell.
            caption->SetMessage(static_cast<MessageT>(caption->GetPaneID()));
            caption->AddListener(this);
        } else {
            auto* cell = dynamic_cast<LDREditText*>(pane);
            ThrowIfNil_(cell);
            cell->AddListener(this);
            cell->SetTable(this);
        }
        mCells[c] = pane;
    }

    try {
        for (SInt32 r = mBuiltRows; r < static_cast<SInt32>(mNumRows); ++r) {
            CloneRow(r, table, panel);
            // mBuiltRows advances after each finished row, so after a failure it counts exactly
            // the rows that exist.
            mBuiltRows = r + 1;
        }
    } catch (...) {
        // What was built stays; the table shows only those rows.
        DeleteBuiltRows(mBuiltRows);
        mNumRows = static_cast<UInt32>(mBuiltRows);
        ReportBuildFailure();
    }
    mBuiltRows = static_cast<SInt32>(mNumRows);
    // The template image holds one row, so for 3 rows the height is that image plus 2 ×
    // kTableRowHeight.
    table->ResizeImageTo(mImageSize.width,
                         mImageSize.height - kTableRowHeight + kTableRowHeight * static_cast<SInt32>(mNumRows), false);
    FitToRows();
    ObeyCommand(cmd_RedrawWindow, nullptr);
}

// Clones row r from row 0: a copy of the template panel and one new pane per column. Each is moved
// r rows down and takes the ID that GetPaneID gives for row r.
void DRDocWindow::CloneRow(SInt32 r, LView* table, LPicture* panelTemplate) {
    const SInt32 dv = kTableRowHeight * r;
    auto rowPanel = std::make_unique<LPicture>(*panelTemplate);
    rowPanel->PutInside(table);
    rowPanel->FinishCreate();
    rowPanel->MoveBy(0, dv, false);
    rowPanel->SetPaneID(kRowPanelBase + r);

    std::vector<LPane*> cells(mColumns.size(), nullptr);
    try {
        for (std::size_t c = 0; c < mColumns.size(); ++c) {
            const SInt32 id = GetPaneID(r, static_cast<SInt32>(c));
            if (mColumns[c].caption) {
                auto* original = static_cast<LDRCaption*>(mCells[c]);
                SPaneInfo info;
                original->GetPaneInfo(info);
                info.superView = table;
                Str255 text;
                original->GetDescriptor(text);
                auto* caption = new LDRCaption(info, text, original->GetTextTraitsID());
                cells[c] = caption;
                caption->FinishCreate();
                caption->MoveBy(0, dv, false);
                caption->SetPaneID(id);
                caption->SetMessage(static_cast<MessageT>(id));
                caption->AddListener(this);
            } else {
                auto* cell = new LDREditText(*static_cast<LDREditText*>(mCells[c]));
                cells[c] = cell;
                cell->PutInside(table);
                cell->FinishCreate();
                cell->MoveBy(0, dv, false);
                cell->SetPaneID(id);
                cell->AddListener(this);
                cell->SetTable(this);
            }
        }
    } catch (...) {
        // On failure the panes made for this row are deleted, and the unique_ptr frees the panel,
        // so nothing of the row is left; the exception goes on to BuildRows.
        for (LPane* pane : cells) delete pane;
        throw;
    }
    // The row is recorded only once every pane exists, so mCells keeps mColumns.size() entries per
    // row.
    mRowPanels.push_back(rowPanel.release());
    mCells.insert(mCells.end(), cells.begin(), cells.end());
}

// Sets the zoom size and the largest size to fit every row within the desktop, and keeps the width
// at the layout's. The window is resized only when its width differs or it is taller than needed,
// so a shorter window keeps its height.
void DRDocWindow::FitToRows() {
    auto* table = dynamic_cast<LView*>(RequirePane(kTableViewPane));
    ThrowIfNil_(table);
    SDimension32 image;
    table->GetImageSize(image);
    const SInt16 height = HeightForImage(image.height);
    SDimension16 frame;
    GetFrameSize(frame);
    if (frame.width != mFrameSize.width || height < frame.height) ResizeWindowTo(mFrameSize.width, height);
    Rect limits;
    limits.left = mFrameSize.width;
    limits.right = mFrameSize.width;
    limits.top = std::min(mFrameSize.height, height);
    limits.bottom = height;
    SetMinMaxSize(limits);
    SetStandardSize(SDimension16{mFrameSize.width, height});
}

SInt16 DRDocWindow::HeightForImage(SInt32 imageHeight) const {
    Rect desktop;
    UDesktop::GetDesktopBounds(desktop);
    // A desktop 768 pixels high leaves 741. With 500 pixels of rows plus 60 of chrome, the wanted
    // 560 fits.
    const SInt32 available = (desktop.bottom - desktop.top) - kMenuBarHeight - kDesktopBottomMargin;
    // The rows and what lies around the table (heads, check box), so that the
    // table shows its rows without a scroll range of its own.
    const SInt32 wanted = imageHeight + mChromeHeight;
    return static_cast<SInt16>(std::clamp<SInt32>(std::min(available, wanted), 1, 32767));
}

void DRDocWindow::GrowToRows() {
    SDimension16 fit, frame;
    GetStandardSize(fit);  // what shows every row, as FitToRows found it
    GetFrameSize(frame);
    Rect bounds, desktop;
    GetGlobalBounds(bounds);
    UDesktop::GetDesktopBounds(desktop);
    // Grows downward at most to 5 pixels above the desktop bottom: a window whose top is at 400 on
    // a 768-high desktop gets at most 363, and it never shrinks.
    const SInt32 room = desktop.bottom - kDesktopBottomMargin - bounds.top;
    const SInt32 height = std::min<SInt32>(fit.height, room);
    if (height > frame.height) ResizeWindowTo(frame.width, static_cast<SInt16>(height));
}

void DRDocWindow::RevealRows(SInt32 first, SInt32 last) {
    auto* table = dynamic_cast<LView*>(RequirePane(kTableViewPane));
    ThrowIfNil_(table);
    if (first < 0 || last < first || last >= mBuiltRows) return;
    SPoint32 image, row;
    table->GetImageLocation(image);
    mRowPanels[static_cast<std::size_t>(first)]->GetFrameLocation(row);
    SDimension16 view;
    table->GetFrameSize(view);
    SPoint32 scroll;
    table->GetScrollPosition(scroll);
    const SInt32 top = row.v - image.v;
    // The range's top is taken relative to the image, and its height is capped at the view's, so
    // the part asked for is never taller than the view.
    const SInt32 bottom = std::min(top + kTableRowHeight * (last - first + 1), top + view.height);
    table->ScrollToPanePart(scroll.h, top, scroll.h, bottom);
}

void DRDocWindow::ResizeToStandardSize() {
    SDimension16 size;
    GetStandardSize(size);
    ResizeWindowTo(size.width, size.height);
}

void DRDocWindow::ResizeToNewDocumentHeight() {
    // mImageSize is the image of the one-row template (BuildRows).
    const SInt32 newRows = std::max<SInt32>(1, GetNewDocumentRows());
    const SInt16 height = HeightForImage(mImageSize.height + kTableRowHeight * (newRows - 1));
    Rect limits;  // top = min height, bottom = max height
    GetMinMaxSize(limits);
    SDimension16 frame;
    GetFrameSize(frame);
    ResizeWindowTo(frame.width, std::clamp(height, limits.top, limits.bottom));
}

// --- Moving the edit target along a column ---

void DRDocWindow::SelectPreviousRowCell() { MoveTargetInColumn(false); }

void DRDocWindow::SelectNextRowCell() { MoveTargetInColumn(true); }

// Moves the edit target to the nearest enabled edit cell above or below in the same column,
// wrapping round. With 5 rows, moving next from row 4 tries row 0 first. Nothing happens unless
// the target is an edit cell of this table.
void DRDocWindow::MoveTargetInColumn(bool next) {
    auto* current = dynamic_cast<LDREditText*>(GetTarget());
    if (current == nullptr || current->GetTable() != this) return;
    const SInt32 row = GetRowOfPane(current->GetPaneID());
    const SInt32 column = GetColumnOfPane(current->GetPaneID());
    const SInt32 rows = static_cast<SInt32>(mNumRows);
    for (SInt32 step = 1; step < rows; ++step) {
        const SInt32 r = next ? (row + step) % rows : (row - step + rows) % rows;
        LDREditText* cell = GetEditCell(r, column);
        if (cell == nullptr || !cell->IsEnabled()) continue;
        SDimension16 size;
        cell->GetFrameSize(size);
        // If the new cell is only partly exposed after the switch, the table pages in the
        // direction of travel.
        if (SwitchTarget(cell) && cell->GetExposedHeight() != size.height)
            ObeyCommand(next ? cmd_TablePageDown : cmd_TablePageUp, nullptr);
        return;
    }
}

// Tab order numbers cells as row × columns + column, over rows that are both built and counted. It
// steps with wrap-around and skips disabled cells and captions, for which GetEditCell gives null.
void DRDocWindow::MoveTargetAlongRows(bool forward) {
    auto* current = dynamic_cast<LDREditText*>(GetTarget());
    const bool fromCell = current != nullptr && current->GetTable() == this;
    const SInt32 columns = GetNumColumns();
    const SInt32 cells = std::min(static_cast<SInt32>(mNumRows), mBuiltRows) * columns;
    if (cells <= 0) return;
    // Without a cell in edit, Tab starts before the selected row's first cell.
    const SInt32 startRow = mSelectedRow >= 0 ? mSelectedRow : 0;
    const SInt32 from = fromCell ? GetRowOfPane(current->GetPaneID()) * columns + GetColumnOfPane(current->GetPaneID())
                                 : (forward ? startRow * columns - 1 : startRow * columns);
    for (SInt32 step = 1; step <= cells; ++step) {
        // Taking the remainder twice keeps it non-negative: stepping back from 0 gives -1, which
        // becomes cells − 1.
        const SInt32 at = ((forward ? from + step : from - step) % cells + cells) % cells;
        LDREditText* cell = GetEditCell(at / columns, at % columns);
        if (cell == nullptr || !cell->IsEnabled() || cell == current) continue;
        if (!SwitchTarget(cell)) return;  // the cell left holds a bad value: it stays
        cell->SelectAll();
        SDimension16 size;
        cell->GetFrameSize(size);
        if (cell->GetExposedHeight() != size.height) RevealRows(at / columns, at / columns);
        return;
    }
}

// --- Drops ---

bool DRDocWindow::ItemIsAcceptable(DragReference drag, ItemReference item) {
    FlavorFlags flags = 0;
    // Any item with a file flavor is accepted here; the subclass checks the file type later.
    return GetFlavorFlags(drag, item, flavorTypeHFS, &flags) == noErr;
}

void DRDocWindow::ReceiveDragItem(DragReference drag, ItemReference item, FlavorFlags, Rect&) {
    // Files past kMaxDroppedFiles in one batch are ignored. Each stored file starts unaccepted,
    // and ProcessDroppedFiles marks it.
    if (mDroppedCount >= kMaxDroppedFiles) return;
    HFSFlavor flavor;
    if (GetHFSFlavor(drag, item, &flavor) != noErr) return;
    mDroppedFiles[static_cast<std::size_t>(mDroppedCount)] = flavor;
    mDropAccepted[static_cast<std::size_t>(mDroppedCount)] = 0;
    ++mDroppedCount;
}

void DRDocWindow::SpendTime(const EventRecord&) {
    // Dropped files are handled at idle time, outside the drag. Idling stops while the subclass
    // works. The batch is cleared and idling restarts even when the subclass throws, and the
    // exception is then rethrown.
    if (mDroppedCount <= 0) return;
    StopIdling();
    try {
        ProcessDroppedFiles();
    } catch (...) {
        StartIdling();
        mDroppedCount = 0;
        throw;
    }
    StartIdling();
    mDroppedCount = 0;
}

// --- The document's side ---

void DRDocWindow::DocLink::UpdateRow(int row) {
    // The document may name a row the grid has not built; such calls are ignored.
    if (row >= 0 && row < mWindow.mBuiltRows) mWindow.UpdateRow(row);
}

void DRDocWindow::DocLink::UpdateAllRows() {
    // A document read from its file may have another row count than the grid.
    if (mWindow.mDocument->GetNumRows() != mWindow.GetNumRows() || mWindow.mRowPanels.empty()) mWindow.BuildTable();
    mWindow.UpdateAllRows();
}

void DRDocWindow::DocLink::SetTitle(ConstStr255Param title) { mWindow.SetDescriptor(title); }

void DRDocWindow::DocLink::ShowMessage(Boolean show) { mWindow.ShowDocMessage(show); }

void DRDocWindow::DocLink::KeepPositionIn(LFile* file) {
    mWindow.SetPosFile(file);
    mWindow.SetPosID(128);
}

void DRDocWindow::DocLink::ShowAsNew() { mWindow.ResizeToStandardSize(); }

void DRDocWindow::DocLink::ShowAsOpened() { mWindow.ResizeToNewDocumentHeight(); }
