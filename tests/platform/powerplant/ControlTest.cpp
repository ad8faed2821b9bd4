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

}  // namespace
