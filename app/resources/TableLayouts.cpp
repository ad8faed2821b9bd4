/*
 * Builds the layouts of the two document table windows, the two one-string dialogs, the quick-set
 * dialog and the table printout, and registers them with ULayouts. TableBody gives both tables the
 * same shape: a strip of column heads, then a scroller whose view holds one template row. That row
 * starts with a panel picture, followed by one caption or edit field per column at the same x as
 * its head. The instrument and bank makers differ only in their column looks, their window class's
 * kColumns and the top of the heads.
 */
#include "app/resources/TableLayouts.h"

#include <string>
#include <vector>

#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/CQuickSetInstWindow.h"
#include "app/editors/CStdView.h"
#include "app/editors/DRBankWindow.h"
#include "app/editors/DRInstWindow.h"
#include "app/editors/LDRCaption.h"
#include "app/editors/LDREditText.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LPicture.h"
#include "platform/powerplant/LPopupButton.h"
#include "platform/powerplant/LPrintout.h"
#include "platform/powerplant/LScrollerView.h"
#include "platform/powerplant/LStdButton.h"
#include "platform/powerplant/Layout.h"

namespace {

// Used as the template row's height, as the scroller's last value and as the view's image height.
// A printed page holds 36 rows of this height.
constexpr SInt16 kRowHeight = 24;
constexpr SInt16 kHeadsHeight = 20;  // the grid starts below the column heads

// A column's head title and width in pixels. TableBody reads looks[c] for every columns[c], so
// looks must have at least as many entries as columns.
struct ColumnLook {
    const char* head;
    SInt16 width;
};

// The column heads (inside pane 5) and the template row (row 0) of a table.
std::vector<SLayoutPane> TableBody(const std::vector<ColumnLook>& looks, std::span<const TableColumn> columns,
                                   SInt16 width, SInt16 height, SInt32 headsTop) {
    // Example: the instrument heads start at 26, so the grid starts at 46, and with height 160 the
    // scroller is 114 high.
    const SInt32 tableTop = headsTop + kHeadsHeight;
    std::vector<SLayoutPane> heads;
    std::vector<SLayoutPane> row;
    // The panel picture comes before every column cell, so it is the row's first subpane.
    row.push_back(LayoutPane(LPicture::class_ID, kRowPanelBase, 2, 0, 32, kRowHeight));
    // Each column's head and its cell share this x. Cells are 2 narrower than their column, which
    // leaves a gap between neighbours.
    SInt32 x = 4;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const SInt16 w = looks[c].width;
        heads.push_back(LayoutPane(LCaption::class_ID, 0, x, 0, w, 18).Title(looks[c].head));
        // Caption columns sit 4 down and are 16 high. Edit columns sit 2 down, are 20 high, have a
        // box and take at most 8 characters. Both use the column's base as the pane ID.
        if (columns[c].caption)
            row.push_back(LayoutPane(LDRCaption::class_ID, columns[c].base, x, 4, static_cast<SInt16>(w - 2), 16));
        else
            row.push_back(LayoutPane(LDREditText::class_ID, columns[c].base, x, 2, static_cast<SInt16>(w - 2), 20)
                              .Flags(layout_Default | layout_HasBox)
                              .MaxChars(8));
        x += w;
    }
    // The view leaves room for the scroll bar. Example: the bank's columns and margins sum to 606,
    // so its view is 606 wide inside a window 606 plus the bar's width.
    const SInt16 viewWidth = static_cast<SInt16>(width - LScrollerView::kBarWidth);
    return {
        LayoutPane(LPicture::class_ID, kTableHeadsPane, 0, headsTop, width, 18).Sub(heads),
        LayoutPane(LScrollerView::class_ID, kTableScrollerPane, 0, tableTop, width,
                   static_cast<SInt16>(height - tableTop))
            .Values(1, 0, kRowHeight)
            .Extra(kTableViewPane)
            .Bind(true, true, true, true)
            .Sub({LayoutPane(CStdView::class_ID, kTableViewPane, 0, 0, viewWidth,
                             static_cast<SInt16>(height - tableTop))
                      .Image(viewWidth, kRowHeight)
                      .Bind(true, true, true, true)
                      .Sub(row)}),
    };
}

// The instrument table, the wider of the two.
constexpr SInt16 kInstWindowWidth = 4 + 34 + 170 + 56 + 48 * 7 + 44 + 4 + LScrollerView::kBarWidth;

// The widths of the looks sum to 640; with the 4-pixel margins that gives 648, which
// kInstWindowWidth spells out column by column. Changing a look's width means changing that sum
// too.
SLayout MakeInstLayout() {
    const std::vector<ColumnLook> looks = {{"#", 34},     {"Sample", 170}, {"Kind", 56},  {"Low", 48},
                                           {"High", 48},  {"Root", 48},    {"Pan", 44},   {"Vel lo", 48},
                                           {"Vel hi", 48}, {"Group", 48},  {"Level", 48}};
    // The minimum and maximum sizes share this width, so a resize changes only the height, from 60
    // up to 32000.
    const SInt16 width = kInstWindowWidth;
    const SInt16 height = 160;
    std::vector<SLayoutPane> panes = {
        LayoutPane(LCheckBox::class_ID, kTrackCheckBoxPane, 8, 4, 200, 18).Title("Keyboard tracking").Message(1205)};
    for (SLayoutPane& pane : TableBody(looks, DRInstWindow::kColumns, width, height, 26)) panes.push_back(pane);
    // The rect is top, left, bottom, right: the window sits at 45,3 and is 160 high.
    return SLayout(1000,
                   LayoutWindow(DRInstWindow::class_ID, "Instrument", Rect{45, 3, 45 + height, 3 + width})
                       .Resizable(Point{60, width}, Point{32000, width}),
                   panes, {kTrackCheckBoxPane});
}

SLayout MakeBankLayout() {
    const std::vector<ColumnLook> looks = {{"#", 34},    {"Instrument", 200}, {"Channel", 56}, {"Output", 52},
                                           {"Level", 48}, {"Pan", 44},         {"Transpose", 68}, {"Patch", 48},
                                           {"Bank", 48}};
    const SInt16 width = 4 + 34 + 200 + 56 + 52 + 48 + 44 + 68 + 48 + 48 + 4 + LScrollerView::kBarWidth;
    const SInt16 height = 160;
    return SLayout(1001,
                   LayoutWindow(DRBankWindow::class_ID, "Bank", Rect{45, 3, 45 + height, 3 + width})
                       .Resizable(Point{60, width}, Point{32000, width}),
                   TableBody(looks, DRBankWindow::kColumns, width, height, 6));
}

// The printout of a table (DRDoc::DoPrint): a page as wide as the widest
// table, the column heads (placeholder 2) at the top of every page and the
// table view (placeholder 1) below them; a page holds 36 rows, and the host
// scales the page to the paper.
SLayout MakePrintoutLayout() {
    // Worked size: 36 x 24 = 864 for the rows, plus 20 for the heads, gives a page 884 high and
    // 648 wide. The narrower bank table (606 plus bar) also fits this width.
    constexpr SInt16 kRowsHeight = 36 * kRowHeight;
    constexpr SInt16 kPageHeight = kHeadsHeight + kRowsHeight;
    return SLayout(1100, LayoutWindow(0, "", Rect{0, 0, kPageHeight, kInstWindowWidth}),
                   {LayoutPane(LPlaceHolder::class_ID, 2, 0, 0, kInstWindowWidth, kHeadsHeight),
                    LayoutPane(LPlaceHolder::class_ID, 1, 0, kHeadsHeight, kInstWindowWidth, kRowsHeight)});
}

// The prompt is pane 2, the edit field is pane 3 and takes at most 8 characters, OK is pane 1 and
// Cancel is pane 4.
SLayout OneStringDialog(ResIDT id, const char* title, const char* prompt) {
    return SLayout(id, LayoutWindow(FourCC("dlog"), title, Rect{120, 120, 220, 440}).Kind(PP::WindowKind::Modal),
                   {LayoutPane(LStaticText::class_ID, 2, 12, 10, 296, 32).Title(prompt),
                    LayoutPane(LEditField::class_ID, 3, 12, 46, 120, 22).MaxChars(8),
                    LayoutPane(LStdButton::class_ID, 1, 228, 70, 80, 20).Title("OK").Message(msg_OK),
                    LayoutPane(LStdButton::class_ID, 4, 136, 70, 80, 20).Title("Cancel").Message(msg_Cancel)});
}

SLayout MakeQuickSetLayout() {
    // The kind popup's last value, 15, equals this list's length, as the mode popup's 2 equals its
    // two items. Adding a kind means raising that value too.
    const std::vector<std::string> kinds = {
        "Lowest key",  "Highest key", "Root key",    "Pan",        "Lowest velocity",
        "Highest velocity", "Group",  "Level",       "Tuning (cents)", "Use envelope",
        "Attack",      "Hold",        "Decay",       "Sustain (%)", "Release"};
    return SLayout(
        1013, LayoutWindow(CQuickSetInstWindow::class_ID, "Quick Set", Rect{100, 100, 230, 560}).MenuBar(false),
        {LayoutPane(LCaption::class_ID, 0, 12, 14, 60, 18).Title("Rows"),
         LayoutPane(CIntegerPopupMenu::class_ID, 11, 70, 10, 80, 22).Message(cmd_QuickSetFirstRow),
         LayoutPane(LCaption::class_ID, 0, 156, 14, 20, 18).Title("to"),
         LayoutPane(CIntegerPopupMenu::class_ID, 12, 180, 10, 80, 22).Message(cmd_QuickSetLastRow),
         LayoutPane(LPopupButton::class_ID, 13, 12, 44, 80, 22)
             .Items({"Set", "Scale"})
             .Values(2, 1, 2)
             .Message(cmd_QuickSetMode),
         LayoutPane(LPopupButton::class_ID, 14, 98, 44, 150, 22)
             .Items(kinds)
             .Values(2, 1, 15)
             .Message(cmd_QuickSetKind),
         LayoutPane(LStaticText::class_ID, 15, 254, 48, 24, 18).Title("to"),
         LayoutPane(CIntegerPopupMenu::class_ID, 16, 280, 44, 90, 22).Message(cmd_QuickSetValue),
         LayoutPane(LStaticText::class_ID, 17, 374, 48, 20, 18).Title("%"),
         LayoutPane(LStdButton::class_ID, 18, 368, 96, 80, 20).Title("Apply").Message(cmd_QuickSetApply),
         LayoutPane(LStdButton::class_ID, 19, 276, 96, 80, 20).Title("Close").Message(cmd_QuickSetClose)},
        {11, 12, 13, 14, 16, 18, 19});
}

}  // namespace

void RegisterTableLayouts() {
    // The function statics are built only on the first call. The loop runs on every call and
    // passes the same six layouts to ULayouts::Register each time.
    static const SLayout kInstWindow = MakeInstLayout();
    static const SLayout kBankWindow = MakeBankLayout();
    static const SLayout kFirstKey = OneStringDialog(1011, "Dropped samples", "Root key of the first sample:");
    static const SLayout kAddRows = OneStringDialog(1012, "Add Rows", "Number of rows to add:");
    static const SLayout kQuickSet = MakeQuickSetLayout();
    static const SLayout kPrintout = MakePrintoutLayout();
    for (const SLayout* layout : {&kInstWindow, &kBankWindow, &kFirstKey, &kAddRows, &kQuickSet, &kPrintout})
        ULayouts::Register(*layout);
}
