// Controls and edit fields driven through the headless host.
#include "FrameworkFixture.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"
#include "platform/powerplant/LDialogBox.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LPopupButton.h"
#include "platform/powerplant/LRadioButton.h"
#include "platform/powerplant/LScrollerView.h"
#include "platform/powerplant/LSlider.h"
#include "platform/powerplant/LStdButton.h"
#include "platform/powerplant/LTabGroup.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/UReanimator.h"
#include "platform/powerplant/UScrap.h"

namespace {

struct ValueLog : LListener {
    std::vector<std::pair<MessageT, SInt32>> heard;
    void ListenToMessage(MessageT message, void* param) override {
        heard.emplace_back(message, param && message != msg_ControlClicked ? *static_cast<SInt32*>(param) : 0);
    }
};

class ControlTest : public FrameworkTest {
protected:
    // A window from a layout, with its 'RidL' controls linked to `log`.
    LWindow* BuildTestWindow() {
        static const SLayout layout(
            4000, LayoutWindow(0, "Controls", Rect{100, 100, 300, 400}),
            {LayoutPane(LEditText::class_ID, 1, 10, 10, 100, 20).Title("12").MaxChars(3).Message(1401).Extra(
                 keyFilter_Integer),
             LayoutPane(LPopupButton::class_ID, 2, 10, 40, 100, 20).Message(1325).Values(1, 1, 3).Items(
                 {"1", "2", "3"}),
             LayoutPane(LCheckBox::class_ID, 3, 10, 70, 100, 20).Title("Loop").Message(1402),
             LayoutPane(LSlider::class_ID, 4, 10, 100, 136, 16).Values(64, 0, 127).Message(1353)},
            {1, 2, 3, 4});
        ULayouts::Register(layout);
        LWindow* window = LWindow::CreateWindow(4000, &top);
        UReanimator::LinkListenerToBroadcasters(&log, window, 4000);
        window->Show();
        return window;
    }
    ValueLog log;
};

TEST_F(ControlTest, ClicksOnTheLayoutsControlsReachTheListeners) {
    LWindow* window = BuildTestWindow();
    host.ScriptPopupChoice(3);
    host.Click(window, Point{45, 20});  // popup
    host.Click(window, Point{75, 20});  // check box
    host.Click(window, Point{108, 14}); // slider at its left end
    const std::vector<std::pair<MessageT, SInt32>> expected{{1325, 3}, {1402, 1}, {1353, 0}};
    EXPECT_EQ(log.heard, expected);
    ASSERT_EQ(host.PopupRequests().size(), 1u);
    EXPECT_TRUE(host.PopupRequests()[0].items[0].checked);
}

TEST_F(ControlTest, SliderFollowsADragAndAPressReleasedOutsideAButtonDoesNothing) {
    LWindow* window = BuildTestWindow();
    host.MouseDown(window, Point{108, 14});
    host.MouseDrag(window, Point{108, 146});
    host.MouseUp(window, Point{108, 146});
    ASSERT_FALSE(log.heard.empty());
    EXPECT_EQ(log.heard.back(), std::make_pair(MessageT(1353), SInt32(127)));

    auto* button = new LStdButton(PaneAt(9, window, 150, 10, 60, 20), 1200, "OK"_p);
    button->AddListener(&log);
    log.heard.clear();
    host.MouseDown(window, Point{15, 160});
    EXPECT_TRUE(button->IsHilited());
    host.MouseDrag(window, Point{100, 100});
    EXPECT_FALSE(button->IsHilited());
    host.MouseUp(window, Point{100, 100});
    EXPECT_TRUE(log.heard.empty());
}

TEST_F(ControlTest, EditFieldsFilterLimitAndBroadcastTyping) {
    LWindow* window = BuildTestWindow();
    auto* field = dynamic_cast<LEditText*>(window->FindPaneByID(1));
    ASSERT_NE(field, nullptr);
    host.Click(window, Point{15, 40});
    EXPECT_TRUE(field->IsTarget());
    host.Key('x');  // not a digit
    EXPECT_EQ(host.Beeps().size(), 1u);
    host.Key('7');
    host.Key('8');  // the fourth character: over the maximum of 3
    EXPECT_EQ(field->GetText(), "127");
    EXPECT_EQ(host.Beeps().size(), 2u);
    host.Key(char_Backspace);
    host.Key(char_LeftArrow);
    host.Key('5');
    EXPECT_EQ(field->GetValue(), 152);
    EXPECT_EQ(std::count(log.heard.begin(), log.heard.end(), std::make_pair(MessageT(1401), SInt32(0))), 0);
    EXPECT_EQ(std::count_if(log.heard.begin(), log.heard.end(), [](auto& m) { return m.first == 1401; }), 3);

    field->SelectAll();
    host.Key('c', cmdKey);  // no menu bar: the key goes to the field, which passes it on
    EXPECT_EQ(top.keys.size(), 1u);
    field->ObeyCommand(cmd_Copy, nullptr);
    EXPECT_EQ(UScrap::GetText(), "152");
}

struct ValidatingField : LEditField {
    using LEditField::LEditField;
    bool AllowDontBeTarget(LCommander*) override { return GetText() != "bad"; }
};

TEST_F(ControlTest, AFieldsVetoKeepsTheTargetWhenTheUserClicksElsewhere) {
    LWindow* window = NewWindow("doc");
    window->Show();
    auto* a = new ValidatingField(PaneAt(1, window, 10, 10, 100, 20), ""_p, 0, 31, true, false, keyFilter_None,
                                  window);
    auto* b = new LEditField(PaneAt(2, window, 10, 40, 100, 20), ""_p, 0, 31, true, false, keyFilter_None, window);
    host.Click(window, Point{15, 15});
    host.TypeText("bad");
    host.Click(window, Point{45, 15});
    EXPECT_TRUE(a->IsTarget());
    EXPECT_FALSE(b->IsTarget());
    host.Key(char_Backspace);
    host.Click(window, Point{45, 15});
    EXPECT_TRUE(b->IsTarget());
}

TEST_F(ControlTest, RadioGroupsKeepOneButtonOn) {
    LWindow* window = NewWindow("radios");
    window->Show();
    LRadioGroup group;
    std::vector<LRadioButton*> radios;
    for (SInt16 i = 0; i < 3; ++i) {
        radios.push_back(new LRadioButton(PaneAt(10 + i, window, 10, 10 + 20 * i, 80, 16), 1500 + i, i == 0,
                                          "Choice"_p));
        group.AddRadio(radios.back());
        radios.back()->AddListener(&log);
    }
    host.Click(window, Point{52, 15});
    EXPECT_EQ(group.GetCurrentRadioID(), 12);
    EXPECT_EQ(radios[0]->GetValue(), 0);
    radios[1]->SetValue(1);
    EXPECT_EQ(radios[2]->GetValue(), 0);
    EXPECT_EQ(group.GetCurrentRadioID(), 11);
}

TEST_F(ControlTest, ACheckBoxGroupBoxDisablesItsPanesButKeepsTheirOwnState) {
    LWindow* window = NewWindow("group");
    window->Show();
    auto* box = new LCheckBoxGroupBox(PaneAt(1, window, 0, 0, 200, 100), 1600, 1, "Filter"_p);
    auto* inside = new LPane(PaneAt(2, box, 10, 20, 20, 20));
    auto* off = new LPane(PaneAt(3, box, 40, 20, 20, 20));
    off->Disable();
    box->AddListener(&log);
    host.Click(window, Point{4, 20});  // the title's check box
    EXPECT_EQ(box->GetValue(), 0);
    EXPECT_FALSE(inside->IsEnabled());
    box->SetValue(1);
    EXPECT_TRUE(inside->IsEnabled());
    EXPECT_FALSE(off->IsEnabled());
    const std::vector<std::pair<MessageT, SInt32>> expected{{1600, 0}, {1600, 1}};
    EXPECT_EQ(log.heard, expected);
    // Unticked, its panes stay off when the box, or the window around it, is
    // disabled and enabled again (an editor emptied and refilled).
    box->SetValue(0);
    box->Disable();
    box->Enable();
    EXPECT_FALSE(inside->IsEnabled()) << "the box enabled again";
    window->Disable();
    window->Enable();
    EXPECT_FALSE(inside->IsEnabled()) << "the window enabled again";
    box->SetValue(1);
    EXPECT_TRUE(inside->IsEnabled());
    EXPECT_FALSE(off->IsEnabled());
}

TEST_F(ControlTest, DialogsPressTheirDefaultAndCancelButtonsFromTheKeyboard) {
    static const SLayout layout(
        4100, LayoutWindow(LDialogBox::class_ID, "Dialog", Rect{100, 100, 200, 300}).Kind(PP::WindowKind::Modal)
                  .Buttons(1, 2),
        {LayoutPane(LStdButton::class_ID, 1, 110, 60, 80, 20).Title("OK").Message(msg_OK),
         LayoutPane(LStdButton::class_ID, 2, 20, 60, 80, 20).Title("Cancel").Message(msg_Cancel)});
    ULayouts::Register(layout);
    LWindow* dialog = LWindow::CreateWindow(4100, &top);
    dialog->Show();
    EXPECT_TRUE(dynamic_cast<LStdButton*>(dialog->FindPaneByID(1))->IsDefaultButton());
    host.Key(char_Enter);
    EXPECT_EQ(top.commands, std::vector<CommandT>{msg_OK});
    host.Key(char_Escape);
    EXPECT_FALSE(UDesktop::IsKnown(dialog));  // cancel closed it
}

TEST_F(ControlTest, TabMovesThroughTheFieldsOfATabGroup) {
    static const SLayout layout(
        4200, LayoutWindow(0, "Tabs", Rect{100, 100, 200, 300}),
        {LayoutPane(LTabGroup::class_ID, 1, 0, 0, 200, 100)
             .Sub({LayoutPane(LEditField::class_ID, 2, 10, 10, 80, 20).Title("a"),
                   LayoutPane(LEditField::class_ID, 3, 10, 40, 80, 20).Title("b")})});
    ULayouts::Register(layout);
    LWindow* window = LWindow::CreateWindow(4200, &top);
    window->Show();
    auto* a = dynamic_cast<LEditField*>(window->FindPaneByID(2));
    auto* b = dynamic_cast<LEditField*>(window->FindPaneByID(3));
    LCommander::SwitchTarget(a);
    host.Key(char_Tab);
    EXPECT_TRUE(b->IsTarget());
    host.Key(char_Tab);
    EXPECT_TRUE(a->IsTarget());
    host.Key(char_Tab, shiftKey);
    EXPECT_TRUE(b->IsTarget());
}

TEST_F(ControlTest, PopupItemsChangeWithoutBroadcastingAndKeepTheValueInRange) {
    LWindow* window = BuildTestWindow();
    auto* popup = dynamic_cast<LPopupButton*>(window->FindPaneByID(2));
    popup->SetValue(3);
    log.heard.clear();
    popup->DeleteMenuItem(3);
    EXPECT_EQ(popup->GetValue(), 2);
    popup->InsertMenuItem("first", 0);
    popup->SetMenuItemText(1, "zero");
    Str255 text;
    popup->GetMenuItemText(1, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "zero");
    EXPECT_EQ(popup->CountMenuItems(), 3);
    EXPECT_TRUE(log.heard.empty());
    popup->DeleteAllMenuItems();
    EXPECT_EQ(popup->GetValue(), 0);
    host.Click(window, Point{45, 20});  // an empty popup opens nothing
    EXPECT_TRUE(host.PopupRequests().empty());
}

TEST_F(ControlTest, ScrollersPageTheirViewAndStopAtTheEnds) {
    static const SLayout layout(
        4400, LayoutWindow(0, "Scroll", Rect{100, 100, 300, 400}),
        {LayoutPane(LScrollerView::class_ID, 1, 0, 0, 300, 200).Values(1, 0, 24).Extra(4).Sub(
            {LayoutPane(LView::class_ID, 4, 0, 0, 285, 200).Image(285, 24 * 100)})});
    ULayouts::Register(layout);
    LWindow* window = LWindow::CreateWindow(4400, &top);
    auto* scroller = dynamic_cast<LScrollerView*>(window->FindPaneByID(1));
    auto* table = dynamic_cast<LView*>(window->FindPaneByID(4));
    ASSERT_EQ(scroller->GetScrollingView(), table);
    SPoint32 at;
    scroller->VertScroll(kControlPageDownPart);
    table->GetScrollPosition(at);
    EXPECT_EQ(at.v, 200 - 24);
    scroller->VertScroll(kControlPageUpPart);
    scroller->VertScroll(kControlUpButtonPart);
    table->GetScrollPosition(at);
    EXPECT_EQ(at.v, 0);
    for (int i = 0; i < 50; ++i) scroller->VertScroll(kControlPageDownPart);
    table->GetScrollPosition(at);
    EXPECT_EQ(at.v, 24 * 100 - 200);
}

// Two scrollers side by side in a 300 x 200 window:
//  A (left, 150 wide): vertical bar only, lines of 24, a view 135 x 200 showing
//    an image 2400 tall (scrolls 0..2200), with a row pane at its top;
//  B (right, 150 wide): both bars, lines of 50, a view 135 x 185 showing an
//    image 1000 x 1000 (scrolls 0..865 across, 0..815 down).
// A's bar runs from 0 to 200: arrows 0..14 and 185..199, a 15-pixel thumb
// travelling 155 pixels from 15, so thumb offset t means scroll t * 2200 / 155.
class ScrollerTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        static const SLayout layout(
            4401, LayoutWindow(0, "Scrollers", Rect{100, 100, 300, 400}),
            {LayoutPane(LScrollerView::class_ID, 1, 0, 0, 150, 200).Values(1, 0, 24).Extra(2).Sub(
                 {LayoutPane(LView::class_ID, 2, 0, 0, 135, 200).Image(135, 2400).Sub(
                     {LayoutPane(LView::class_ID, 3, 0, 0, 135, 24)})}),
             LayoutPane(LScrollerView::class_ID, 4, 150, 0, 150, 200).Values(3, 0, 50).Extra(5).Sub(
                 {LayoutPane(LView::class_ID, 5, 0, 0, 135, 185).Image(1000, 1000)})});
        ULayouts::Register(layout);
        window = LWindow::CreateWindow(4401, &top);
        window->Show();
        viewA = dynamic_cast<LView*>(window->FindPaneByID(2));
        viewB = dynamic_cast<LView*>(window->FindPaneByID(5));
        ASSERT_NE(viewA, nullptr);
        ASSERT_NE(viewB, nullptr);
    }
    static SPoint32 At(const LView* view) {
        SPoint32 at;
        view->GetScrollPosition(at);
        return at;
    }
    LWindow* window = nullptr;
    LView* viewA = nullptr;
    LView* viewB = nullptr;
};

// A notch scrolls three lines, but never more than a page (the view's
// height or width less a line); the view under the pointer scrolls, pinned
// at its ends; turns across go to a horizontal bar only.
TEST_F(ScrollerTest, TheWheelScrollsTheViewUnderThePointerAFewLinesANotch) {
    struct Case {
        const char* what;
        Point where;
        std::vector<std::pair<SInt8, SInt8>> turns;  // (across, down) per event
        SPoint32 a, b;                               // scroll positions (h, v) after them
    };
    const Case cases[] = {
        {"one notch down over A's row pane: 3 lines of 24", Point{10, 50}, {{0, 1}}, {0, 72}, {0, 0}},
        {"two notches in one event", Point{100, 60}, {{0, 2}}, {0, 144}, {0, 0}},
        {"down and back up", Point{100, 60}, {{0, 1}, {0, -1}}, {0, 0}, {0, 0}},
        {"up at the top stays", Point{100, 60}, {{0, -1}}, {0, 0}, {0, 0}},
        {"far down stops at the end", Point{100, 60}, {{0, 127}}, {0, 2200}, {0, 0}},
        {"across over a vertical-only scroller", Point{100, 60}, {{1, 0}}, {0, 0}, {0, 0}},
        {"over B, down: a page of 185 - 50 is less than 3 lines", Point{100, 220}, {{0, 1}}, {0, 0}, {0, 135}},
        {"over B, across: a page of 135 - 50", Point{100, 220}, {{1, 0}}, {0, 0}, {85, 0}},
        {"over B, both at once", Point{100, 220}, {{1, 1}, {1, 1}}, {0, 0}, {170, 270}},
        {"over B's bar, far right and down", Point{100, 290}, {{100, 100}}, {0, 0}, {865, 815}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewA->ScrollImageTo(0, 0, false);
        viewB->ScrollImageTo(0, 0, false);
        for (const auto& [across, down] : c.turns) host.Wheel(window, c.where, across, down);
        EXPECT_EQ(At(viewA).h, c.a.h);
        EXPECT_EQ(At(viewA).v, c.a.v);
        EXPECT_EQ(At(viewB).h, c.b.h);
        EXPECT_EQ(At(viewB).v, c.b.v);
    }
}

TEST_F(ScrollerTest, TheWheelLeavesAWindowBehindAModalOneAlone) {
    LWindow* modal = NewWindow("Modal", PP::WindowKind::Modal, Rect{400, 400, 500, 500});
    modal->Show();
    host.Wheel(window, Point{100, 60}, 0, 1);
    EXPECT_EQ(At(viewA).v, 0);
}

// The thumb keeps the point where it was taken under the pointer, along its
// bar only; the track on either side still pages and the arrows step.
TEST_F(ScrollerTest, TheThumbFollowsADragAndTheTrackAndArrowsStillStep) {
    host.MouseDown(window, Point{20, 142});  // 5 pixels into the thumb at 15
    EXPECT_EQ(At(viewA).v, 0);
    host.MouseDrag(window, Point{51, 142});  // thumb at 46: offset 31, 31 * 2200 / 155
    EXPECT_EQ(At(viewA).v, 440);
    host.MouseDrag(window, Point{250, 142});  // past the end
    EXPECT_EQ(At(viewA).v, 2200);
    host.MouseDrag(window, Point{113, 20});  // away from the bar: offset 93
    EXPECT_EQ(At(viewA).v, 1320);
    host.MouseUp(window, Point{82, 142});  // released at offset 62
    EXPECT_EQ(At(viewA).v, 880);
    host.MouseDrag(window, Point{150, 142});  // a move after the release drags nothing
    EXPECT_EQ(At(viewA).v, 880);

    host.Click(window, Point{80, 142});  // on the thumb, now at 15 + 62: no paging
    EXPECT_EQ(At(viewA).v, 880);
    host.Click(window, Point{40, 142});  // track above: a page up of 200 - 24
    EXPECT_EQ(At(viewA).v, 704);
    host.Click(window, Point{150, 142});  // track below the thumb (at 15 + 50)
    EXPECT_EQ(At(viewA).v, 880);
    host.Click(window, Point{5, 142});  // up arrow: a line
    EXPECT_EQ(At(viewA).v, 856);
    host.Click(window, Point{195, 142});  // down arrow
    EXPECT_EQ(At(viewA).v, 880);
    EXPECT_EQ(At(viewB).v, 0);

    // B's horizontal bar runs from 150 to 285: its thumb travels 90 pixels
    // from 165, so offset t means t * 865 / 90.
    host.MouseDown(window, Point{192, 170});
    host.MouseDrag(window, Point{192, 188});  // offset 18
    host.MouseUp(window, Point{192, 188});
    EXPECT_EQ(At(viewB).h, 173);
    EXPECT_EQ(At(viewB).v, 0);
}

}  // namespace
