/*
 * Tests the edit cells and captions used in the instrument window, placed in a plain window
 * outside any table. The fixture builds two LDREditText cells from layout records in one window
 * and makes each test start with no cell as the target. The tests check that a cell's TextEdit
 * record follows its descriptor only while the cell is the target, that typed text is dropped when
 * the target moves on without a table to check it, which keys become broadcast messages, and that
 * a caption broadcasts on a click only once it has a message.
 */
#include <memory>
#include <string>

#include "TableFixture.h"
#include "app/editors/DRInstWindow.h"
#include "app/editors/LDRCaption.h"
#include "app/editors/LDREditText.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UReanimator.h"

namespace {

// Two cells in a plain window, outside any table.
class LooseCells : public TableFixture {
protected:
    // The window's rect is top, left, bottom, right: 300 pixels wide, so cells at left 10 and 150,
    // each 120 wide, span 10..130 and 150..270 and never overlap.
    void SetUp() override {
        TableFixture::SetUp();
        SWindowInfo info;
        info.bounds = Rect{100, 100, 200, 400};
        window = std::make_unique<LWindow>(info, &top);
        first = Make(1, 10);
        second = Make(2, 150);
        window->Show();
    }
    // The target goes back to the top commander before the window and its cells are destroyed, so
    // it is not left on a deleted cell.
    void TearDown() override {
        LCommander::SwitchTarget(&top);
        window.reset();
        TableFixture::TearDown();
    }
    // Each layout record stays in items for the fixture's life; the result is null if the created
    // pane is not an LDREditText.
    LDREditText* Make(PaneIDT id, SInt32 left) {
        items.push_back(LayoutPane(LDREditText::class_ID, id, left, 10, 120, 20).Title("old"));
        return dynamic_cast<LDREditText*>(UReanimator::CreatePane(items.back(), window.get(), window.get()));
    }
    std::vector<SLayoutPane> items;
    std::unique_ptr<LWindow> window;
    LDREditText* first = nullptr;
    LDREditText* second = nullptr;
};

// A cell that is not the target keeps its new text in the descriptor only; TextEdit gets it when
// the click makes the cell the target.
TEST_F(LooseCells, TextEditIsUsedOnlyByTheCellBeingEdited) {
    first->SetDescriptor("new"_p);
    EXPECT_EQ(TextOf(first), "new");
    EXPECT_EQ(first->GetMacTEH()->text, "old");  // not the target: TextEdit untouched

    ClickPane(window.get(), first);
    EXPECT_EQ(first->GetMacTEH()->text, "new");
    EXPECT_EQ(first->GetMacTEH()->selStart, 0);
    EXPECT_EQ(first->GetMacTEH()->selEnd, 3);  // the click that made it the target selects all
    ClickPane(window.get(), first);          // a second click places the caret
    EXPECT_EQ(first->GetMacTEH()->selStart, first->GetMacTEH()->selEnd);

    // TextOf reports at most 255 of the 300 characters now in the TextEdit record.
    first->GetMacTEH()->text = std::string(300, 'x');
    EXPECT_EQ(TextOf(first).size(), 255u);
}

// Outside a table the typed text is lost when the click moves the target, and no alert is shown.
TEST_F(LooseCells, OutsideATableTheTypedTextIsNotKept) {
    ClickPane(window.get(), first);
    host.TypeText("typed");
    ClickPane(window.get(), second);  // no window to check it: the target goes
    EXPECT_TRUE(second == dynamic_cast<LPane*>(LCommander::GetTarget()));
    EXPECT_EQ(TextOf(first), "old");
    EXPECT_TRUE(host.Alerts().empty());
}

// Return and Enter broadcast the same message; each arrow broadcasts its own, one per key press.
TEST_F(LooseCells, ReturnEnterAndArrowsBecomeTableMessages) {
    struct Recorder : LListener {
        std::vector<MessageT> heard;
        void ListenToMessage(MessageT message, void*) override { heard.push_back(message); }
    } recorder;
    first->AddListener(&recorder);
    ClickPane(window.get(), first);
    for (char key : {char_Return, char_Enter, char_UpArrow, char_DownArrow}) host.Key(key);
    EXPECT_EQ(recorder.heard, (std::vector<MessageT>{1204, 1204, 1311, 1312}));
}

// With no message set a click broadcasts nothing; after SetMessage one click gives exactly one
// message.
TEST_F(TableFixture, CaptionsBroadcastTheirMessageWhenClicked) {
    SWindowInfo info;
    info.bounds = Rect{100, 100, 200, 400};
    LWindow window(info, &top);
    SPaneInfo pane;
    pane.paneID = 7;
    pane.width = 100;
    pane.height = 20;
    pane.left = 10;
    pane.top = 10;
    pane.superView = &window;
    LDRCaption caption(pane, "name"_p, 0);
    struct Recorder : LListener {
        std::vector<MessageT> heard;
        void ListenToMessage(MessageT message, void*) override { heard.push_back(message); }
    } recorder;
    caption.AddListener(&recorder);
    window.Show();
    ClickPane(&window, &caption);
    EXPECT_TRUE(recorder.heard.empty());  // no message set
    caption.SetMessage(20007);
    ClickPane(&window, &caption);
    EXPECT_EQ(recorder.heard, std::vector<MessageT>{20007});
    host.DrawPending();
    EXPECT_TRUE(host.TextWasDrawn("name"));
}

}  // namespace
