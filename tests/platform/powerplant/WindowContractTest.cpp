// Windows and panes: deferred deletion, mouse-up routing, layers, build order
// and the indexed pane lookup.
#include <memory>

#include "FrameworkFixture.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LPicture.h"
#include "platform/powerplant/LStdButton.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/UReanimator.h"

namespace {

using WindowContractTest = FrameworkTest;

// A pane that records the mouse events it gets.
struct ClickRecorder : LPane {
    using LPane::LPane;
    // The counters are kept apart so a test can tell which pane got the mouse-down and which got
    // the mouse-up.
    int downs = 0, ups = 0;
    void ClickSelf(const SMouseDownEvent&) override { ++downs; }
    void EventMouseUp(const EventRecord&) override { ++ups; }
};

TEST_F(WindowContractTest, MouseUpGoesToThePaneThatTookTheClick) {
    LWindow* window = NewWindow("doc");
    window->Show();
    auto* a = new ClickRecorder(PaneAt(1, window, 10, 10, 20, 20));
    auto* b = new ClickRecorder(PaneAt(2, window, 100, 10, 20, 20));
    // The press lands inside a, whose frame starts at 10,10 and is 20 by 20.
    host.MouseDown(window, Point{15, 15});
    host.MouseUp(window, Point{15, 105});  // released over b
    // a gets both events even though the release is at horizontal 105, inside b, because the pane
    // that took the click also gets its mouse-up.
    EXPECT_EQ(a->downs, 1);
    EXPECT_EQ(a->ups, 1);
    EXPECT_EQ(b->downs, 0);
    EXPECT_EQ(b->ups, 0);
}

TEST_F(WindowContractTest, WindowClosedFromItsOwnButtonIsDeletedAfterTheHandler) {
    LWindow* window = NewWindow("dialog");
    window->Show();
    auto* button = new LStdButton(PaneAt(1, window, 10, 10, 80, 20), 900, "Close"_p);
    // Closes its own window from inside the button's broadcast, while the click is still being
    // handled.
    struct Closer : LListener {
        LWindow* window = nullptr;
        bool existedAfterClose = false;
        void ListenToMessage(MessageT, void*) override {
            window->DoClose();
            existedAfterClose = UDesktop::IsKnown(window);  // still there until the handler returns
        }
    } closer;
    closer.window = window;
    button->AddListener(&closer);
    // The click at 15,15 lands inside the 80 by 20 button at 10,10, so it broadcasts to the
    // closer.
    host.Click(window, Point{15, 15});
    EXPECT_TRUE(closer.existedAfterClose);
    // Once the click has returned, the deferred close has happened: the desktop no longer knows
    // the window and the host has no native window left.
    EXPECT_FALSE(UDesktop::IsKnown(window));
    EXPECT_EQ(host.NativeWindowCount(), 0u);
}

TEST_F(WindowContractTest, PaneDeletingItselfInItsClickIsDeletedLater) {
    LWindow* window = NewWindow("doc");
    window->Show();
    struct SelfDeleter : LPane {
        using LPane::LPane;
        void ClickSelf(const SMouseDownEvent&) override { DeleteWhenSafe(); }
    };
    new SelfDeleter(PaneAt(5, window, 0, 0, 50, 50));
    host.Click(window, Point{5, 5});  // the mouse-up must not reach a deleted pane
    // After the click the pane is gone, so the deferred deletion ran after the mouse-up was
    // delivered.
    EXPECT_EQ(window->FindPaneByID(5), nullptr);
}

TEST_F(WindowContractTest, FloatingWindowsNeverDeactivateTheFrontDocument) {
    LWindow* doc1 = NewWindow("doc1");
    LWindow* doc2 = NewWindow("doc2", PP::WindowKind::Document, Rect{400, 400, 500, 500});
    LWindow* floater = NewWindow("floater", PP::WindowKind::Floating, Rect{100, 500, 200, 700});
    doc1->Show();
    doc2->Show();
    // Showing doc2 after doc1 brings it to the front and deactivates doc1.
    EXPECT_TRUE(doc2->IsActive());
    EXPECT_FALSE(doc1->IsActive());
    floater->Show();
    // A floating window is active together with the front document, not instead of it.
    EXPECT_TRUE(floater->IsActive());
    EXPECT_TRUE(doc2->IsActive());
    host.Click(floater, Point{10, 10});
    EXPECT_TRUE(doc2->IsActive());
    // Clicking the floater leaves doc2 as the top regular window.
    EXPECT_EQ(UDesktop::FetchTopRegular(), doc2);

    // A click into the back document selects it (and only selects it).
    host.Click(doc1, Point{10, 10});
    EXPECT_TRUE(doc1->IsActive());
    EXPECT_FALSE(doc2->IsActive());
    EXPECT_TRUE(floater->IsActive());
    // doc1 heads the list even though the floater still draws above it.
    EXPECT_EQ(host.FrontToBackTitles().front(), "doc1");  // floater stays above in the host's layer
}

TEST_F(WindowContractTest, ModalWindowsTakeActivationAndClicksElsewhereBeep) {
    LWindow* doc = NewWindow("doc");
    doc->Show();
    LWindow* modal = NewWindow("alert", PP::WindowKind::Modal, Rect{200, 200, 300, 400});
    modal->Show();
    EXPECT_FALSE(doc->IsActive());
    EXPECT_TRUE(modal->IsActive());
    // While the modal is up, a click into the document is refused with one beep.
    host.Click(doc, Point{10, 10});
    EXPECT_EQ(host.Beeps().size(), 1u);
    modal->Hide();
    // Hiding the modal hands activation back to the document.
    EXPECT_TRUE(doc->IsActive());
}

// --- Build order ---

std::vector<std::string>& BuildLog() {
    // A function-local static shared by both logged classes; it outlives each test, so the test
    // clears it before building.
    static std::vector<std::string> log;
    return log;
}

struct LoggedView : LView {
    // The class ID lets a layout entry name this class once it is registered.
    static constexpr ClassIDT class_ID = FourCC("Tlvw");
    // The pane ID is already readable here because the LView constructor has read it from the
    // stream.
    explicit LoggedView(LStream* s) : LView(s) { BuildLog().push_back("make " + std::to_string(GetPaneID())); }
    void FinishCreateSelf() override { BuildLog().push_back("finish " + std::to_string(GetPaneID())); }
};

struct LoggedWindow : LWindow {
    static constexpr ClassIDT class_ID = FourCC("Tlwn");
    explicit LoggedWindow(LStream* s) : LWindow(s) { BuildLog().push_back("make window"); }
    void FinishCreateSelf() override { BuildLog().push_back("finish window"); }
};

TEST_F(WindowContractTest, LayoutsBuildInOrderAndPanesFinishBeforeTheirWindow) {
    RegisterClass_(LoggedView);
    RegisterClass_(LoggedWindow);
    // Layout 3000 puts panes 2 and 3 inside pane 1, with pane 4 as a sibling of pane 1 directly in
    // the window.
    static const SLayout layout(
        3000, LayoutWindow(LoggedWindow::class_ID, "Built", Rect{50, 50, 250, 350}),
        {LayoutPane(LoggedView::class_ID, 1, 0, 0, 100, 100)
             .Sub({LayoutPane(LoggedView::class_ID, 2, 0, 0, 10, 10),
                   LayoutPane(LoggedView::class_ID, 3, 10, 0, 10, 10)}),
         LayoutPane(LoggedView::class_ID, 4, 100, 0, 10, 10)});
    ULayouts::Register(layout);
    // Cleared so that only the build below is compared.
    BuildLog().clear();
    LWindow* window = LWindow::CreateWindow(3000, &top);
    // Depth first: each pane is made, then its subpanes are made and finished, then it finishes;
    // the window finishes last, after all its panes.
    const std::vector<std::string> expected{"make window", "make 1", "make 2", "finish 2", "make 3", "finish 3",
                                            "finish 1", "make 4", "finish 4", "finish window"};
    EXPECT_EQ(BuildLog(), expected);
    EXPECT_EQ(window->GetSuperCommander(), &top);
    EXPECT_EQ(window->FindPaneByID(3)->GetSuperView(), window->FindPaneByID(1));
    // No layout 3001 is registered, so creating it throws.
    EXPECT_THROW(LWindow::CreateWindow(3001, &top), LException);
}

// --- Indexed lookup with 32-bit IDs and image coordinates ---

TEST_F(WindowContractTest, FindPaneByIDIsIndexedOverATallImage) {
    LWindow* window = NewWindow("table");
    window->Show();
    // The image is 24 x 1508 = 36192 pixels tall, more than a signed 16-bit coordinate can hold,
    // behind a 200-pixel-tall frame.
    auto* table = new LView(PaneAt(4, window, 0, 0, 300, 200), ViewOf(300, 24 * 1508));
    constexpr SInt32 kRows = 1508, kColumns = 11;
    for (SInt32 row = 0; row < kRows; ++row)
        for (SInt32 column = 0; column < kColumns; ++column)
            new LPane(PaneAt(100000 * (column + 1) + row, table, column * 20, 24 * row, 20, 20));

    // 100000 x 11 + 1507 = 1101507, the pane in the last column of the last row.
    LPane* last = window->FindPaneByID(100000 * kColumns + kRows - 1);
    ASSERT_NE(last, nullptr);
    SPoint32 at;
    last->GetFrameLocation(at);
    // 24 x 1507 = 36168, kept without truncation.
    EXPECT_EQ(at.v, 24 * (kRows - 1));  // beyond 16 bits, exact
    Rect port;
    // At 36168 the pane lies far below the 200 visible pixels, so it has no port rectangle.
    EXPECT_FALSE(last->CalcPortFrameRect(port));  // not drawable where it is
    // Scrolling the image top to 24 x 1503 = 36072 puts the last row 36168 - 36072 = 96 pixels
    // below the view's top.
    table->ScrollImageTo(0, 24 * (kRows - 5), false);
    EXPECT_TRUE(last->CalcPortFrameRect(port));
    EXPECT_EQ(port.top, 24 * 4);

    // Renumbering and deleting keep the index right.
    last->SetPaneID(7);
    EXPECT_EQ(window->FindPaneByID(7), last);
    // The old ID no longer finds it, so renumbering updates the index rather than adding a second
    // entry.
    EXPECT_EQ(window->FindPaneByID(100000 * kColumns + kRows - 1), nullptr);
    delete last;
    EXPECT_EQ(window->FindPaneByID(7), nullptr);
    // A view looked up by its own ID returns itself.
    EXPECT_EQ(table->FindPaneByID(4), table);
    // A lookup from the table and from its window find the same pane.
    EXPECT_EQ(table->FindPaneByID(100001), window->FindPaneByID(100001));
}

TEST_F(WindowContractTest, TemplateRowsCloneIntoATableAndCanBeDeletedAgain) {
    LWindow* window = NewWindow("table");
    window->Show();
    // The image starts one row tall and is grown once all rows exist.
    auto* table = new LView(PaneAt(4, window, 0, 0, 300, 200), ViewOf(300, 24));
    auto* panel = new LPicture(PaneAt(13000, table, 0, 0, 300, 24), ViewOf(300, 24), 0);
    auto* caption = new LCaption(PaneAt(1000, table, 0, 2, 40, 16), "1"_p, 0);
    auto* cell = new LEditField(PaneAt(2000, table, 50, 2, 60, 16), "C3"_p, 0, 8, true, false, keyFilter_None, window);
    constexpr SInt32 kRows = 200;
    for (SInt32 r = 1; r < kRows; ++r) {
        // The picture row is cloned by copy construction, then attached to the table, finished and
        // moved down r rows.
        auto* rowPanel = new LPicture(*panel);
        rowPanel->PutInside(table);
        rowPanel->FinishCreate();
        rowPanel->MoveBy(0, 24 * r, false);
        rowPanel->SetPaneID(13000 + r);
        // The caption is cloned through its pane info instead, with the ID and top shifted by the
        // row.
        SPaneInfo info;
        caption->GetPaneInfo(info);
        info.paneID = 1000 + r;
        info.top += 24 * r;
        new LCaption(info, "x"_p, caption->GetTextTraitsID());
        // The copied edit field keeps the template's text and its window as commander, as checked
        // after the loop.
        auto* rowCell = new LEditField(*cell);
        rowCell->PutInside(table);
        rowCell->MoveBy(0, 24 * r, false);
        rowCell->SetPaneID(2000 + r);
    }
    // 24 x 200 = 4800 pixels, room for every row.
    table->ResizeImageTo(300, 24 * kRows, false);
    auto* last = dynamic_cast<LEditField*>(window->FindPaneByID(2000 + kRows - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetText(), "C3");
    EXPECT_EQ(last->GetSuperCommander(), window);
    // The template cell sits 2 pixels into its row, so row 199 is at 2 + 24 x 199 = 4778.
    EXPECT_EQ(last->GetLocationInSuperImage().v, 2 + 24 * (kRows - 1));
    // Targeting the last cell makes its deletion below move the target.
    ASSERT_TRUE(LCommander::SwitchTarget(last));

    // Shrinking the table deletes the last rows, the target among them.
    for (SInt32 r = kRows - 1; r >= 10; --r)
        for (PaneIDT id : {13000 + r, 1000 + r, 2000 + r}) delete window->FindPaneByID(id);
    EXPECT_EQ(window->FindPaneByID(2000 + kRows - 1), nullptr);
    // Deleting the target hands the target to its super commander, the window.
    EXPECT_EQ(LCommander::GetTarget(), window);
    // Ten rows of three panes are left.
    EXPECT_EQ(table->GetSubPanes().size(), 30u);
    host.DrawPending();  // draws what is left without touching deleted panes
}

}  // namespace
