#include "tests/e2e/support/Places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/editors/CEnvelopeWindow.h"
#include "app/editors/CKeyboard.h"
#include "app/editors/CKeyboardWindow.h"
#include "app/editors/DRDocWindow.h"
#include "app/editors/DRInstWindow.h"
#include "app/resources/EditorLayouts.h"
#include "app/resources/TableLayouts.h"
#include "platform/host/fltk/FltkMenus.h"
#include "platform/powerplant/Layout.h"

namespace e2e {
namespace {

constexpr ResIDT kInstrumentLayout = 1000;

const SLayout& LayoutOf(ResIDT id) {
    RegisterTableLayouts();
    RegisterEditorLayouts();
    const SLayout* layout = ULayouts::Find(id);
    if (layout == nullptr) {
        ADD_FAILURE() << "the application has no layout " << id;
        static const SLayout none(0, LayoutWindow(0, "", Rect{}), {});
        return none;
    }
    return *layout;
}

// A pane that answers `wanted`, and where it lies in the window's content
// (its superviews' corners added).
struct Found {
    const SLayoutPane* pane = nullptr;
    Box box;
};

bool Search(const std::vector<SLayoutPane>& panes, int left, int top,
            const std::function<bool(const SLayoutPane&)>& wanted, Found& found) {
    for (const SLayoutPane& p : panes) {
        const int x = left + p.frame.left, y = top + p.frame.top;
        if (wanted(p)) {
            found = Found{&p, Box{x, y, p.frame.width, p.frame.height}};
            return true;
        }
        if (Search(p.subpanes, x, y, wanted, found)) return true;
    }
    return false;
}

Found FindIn(const SLayout& layout, const std::function<bool(const SLayoutPane&)>& wanted) {
    Found found;
    if (!Search(layout.panes, 0, 0, wanted, found)) ADD_FAILURE() << "no such pane in layout " << layout.resID;
    return found;
}

Found PaneWithID(const SLayout& layout, PaneIDT id) {
    return FindIn(layout, [&](const SLayoutPane& p) { return p.paneID == id; });
}

// Where a window's content starts on the screen: below the menu bar, which
// document windows have and the application's other windows have not.
// A window that keeps its layout's size shows the bar as the difference.
Box Content(const Shown& window, const SLayout& layout) {
    const int layoutHeight = layout.window.bounds.bottom - layout.window.bounds.top;
    const int bar = layout.window.resizable ? fltkhost::kMenuBarHeight : window.box.h - layoutHeight;
    return Box{window.box.x, window.box.y + bar, window.box.w, window.box.h - bar};
}

}  // namespace

Box InstrumentCell(const Shown& table, int row, int column) {
    const SLayout& layout = LayoutOf(kInstrumentLayout);
    const Box content = Content(table, layout);
    // The table view holds the template row; row r lies r row heights below it.
    const Found view = PaneWithID(layout, kTableViewPane);
    const int rowHeight = view.pane != nullptr ? view.pane->image.height : 0;
    const Found cell = PaneWithID(layout, DRInstWindow::kColumns[static_cast<std::size_t>(column)].base);
    return cell.box.Offset(content.x, content.y + row * rowHeight);
}

Box InstrumentRows(const Shown& table, int rows) {
    const SLayout& layout = LayoutOf(kInstrumentLayout);
    const Box content = Content(table, layout);
    const Found view = PaneWithID(layout, kTableViewPane);
    const int rowHeight = view.pane != nullptr ? view.pane->image.height : 0;
    return Box{view.box.x, view.box.y, view.box.w, rows * rowHeight}.Offset(content.x, content.y);
}

Box InstrumentScroller(const Shown& table) {
    const SLayout& layout = LayoutOf(kInstrumentLayout);
    const Box content = Content(table, layout);
    const Found scroller = PaneWithID(layout, kTableScrollerPane);
    // Bound to every side of the window: it takes all the height below its top.
    return Box{scroller.box.x, scroller.box.y, scroller.box.w, content.h - scroller.box.y}.Offset(content.x, content.y);
}

Spot KeyboardKey(const Shown& keyboardWindow, int key) {
    const SLayout& layout = LayoutOf(CKeyboardWindow::kLayoutID);
    const Box content = Content(keyboardWindow, layout);
    const Found keyboard = PaneWithID(layout, CKeyboardWindow::kKeyboard);
    if (keyboard.pane == nullptr) return {};
    // The white keys stand side by side from the lowest key shown; a black
    // key covers the top of the white keys beside it.
    constexpr bool kIsWhite[12] = {true, false, true, false, true, true, false, true, false, true, false, true};
    EXPECT_TRUE(kIsWhite[key % 12]) << "the keyboard is clicked on white keys";
    int whitesBefore = 0;
    for (int k = keyboard.pane->minValue; k < key; ++k) whitesBefore += kIsWhite[k % 12] ? 1 : 0;
    const int x = keyboard.box.x + whitesBefore * CKeyboard::kWhiteWidth + CKeyboard::kWhiteWidth / 2;
    const int y = keyboard.box.y + (CKeyboard::kBlackHeight + CKeyboard::kWhiteHeight) / 2;
    return Spot{content.x + x, content.y + y};
}

Box EnvelopeVelocityKnob(const Shown& envelopeWindow) {
    const SLayout& layout = LayoutOf(CEnvelopeWindow::kLayoutID);
    return PaneWithID(layout, CEnvelopeWindow::kVelocityMod).box.Offset(Content(envelopeWindow, layout).x,
                                                                        Content(envelopeWindow, layout).y);
}

Box EnvelopeVelocityNumber(const Shown& envelopeWindow) {
    const SLayout& layout = LayoutOf(CEnvelopeWindow::kLayoutID);
    const Found number = FindIn(layout, [](const SLayoutPane& p) {
        return std::find(p.paneIDs.begin(), p.paneIDs.end(), PaneIDT(CEnvelopeWindow::kVelocityMod)) != p.paneIDs.end();
    });
    return number.box.Offset(Content(envelopeWindow, layout).x, Content(envelopeWindow, layout).y);
}

}  // namespace e2e
