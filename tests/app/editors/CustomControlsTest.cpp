// The custom controls on their own: the knob's drag steps and pointer angle,
// its disabled look, the number field bound to a control, the integer popup
// and the drawing-state saver.
#include <gtest/gtest.h>

#include "app/AppWindows.h"
#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/CRoundSliderSmall.h"
#include "app/editors/CTextControl.h"
#include "app/editors/EditorPanes.h"
#include "app/editors/EditorWindows.h"
#include "app/editors/TDrawingTool.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/URegistrar.h"
#include "platform/powerplant/UDeferred.h"

namespace {

constexpr ResIDT kTestLayout = 29001;
constexpr MessageT kLinkedKnobMessage = 501;

// Three knobs with ranges -100..100, 0..48000 and -250..250, a number field bound to knob 4
// through its pane ID list, a field with no control, and an integer popup.
const SLayout kControlsLayout(
    kTestLayout, LayoutWindow(0, "Controls", Rect{100, 100, 300, 500}),
    {LayoutPane(CRoundSliderSmall::class_ID, 1, 10, 10, 36, 36).Values(0, -100, 100).Message(500),
     LayoutPane(CRoundSliderSmall::class_ID, 2, 60, 10, 36, 36).Values(0, 0, 48000).Message(502),
     LayoutPane(CRoundSliderSmall::class_ID, 4, 110, 10, 36, 36).Values(0, -250, 250).Message(kLinkedKnobMessage),
     LayoutPane(CTextControl::class_ID, 3, 110, 60, 60, 20).PaneIDs({4}).Flags(layout_Default | layout_HasBox),
     LayoutPane(CTextControl::class_ID, 5, 200, 60, 60, 20).Title("plain").Flags(layout_Default | layout_HasBox),
     LayoutPane(CIntegerPopupMenu::class_ID, 6, 10, 100, 80, 22)});

// Records each message with the SInt32 its parameter points to, or 0 when there is no parameter.
struct MessageLog : LListener {
    void ListenToMessage(MessageT message, void* param) override {
        messages.push_back({message, param ? *static_cast<SInt32*>(param) : 0});
    }
    std::vector<std::pair<MessageT, SInt32>> messages;
};

class ControlsTest : public ::testing::Test {
protected:
    // Each registration must come before CreateWindow, which builds the panes from kControlsLayout
    // by class ID; the window is then made the target so keys reach its panes.
    void SetUp() override {
        host.SetScreens({Rect{0, 0, 768, 1024}});
        PP::RegisterFrameworkClasses();  // each test may run in a process of its own
        RegisterEditorWindows();
        for (int k = 0; k < static_cast<int>(AppWindowKind::Count); ++k)
            RegisterAppWindow(static_cast<AppWindowKind>(k), nullptr);
        ULayouts::Register(kControlsLayout);
        window = LWindow::CreateWindow(kTestLayout, nullptr);
        window->Show();
        LCommander::SwitchTarget(window);
    }
    // The window is deleted before the deferred work runs, so work queued by its destruction is
    // done before the layout is unregistered and the next test starts.
    void TearDown() override {
        delete window;
        PP::RunDeferredWork();
        ULayouts::Unregister(kTestLayout);
    }
    template <class T = LControl>
    T& Pane(PaneIDT id) {
        return FindPaneAs<T>(*window, id);
    }
    // Point takes v before h, so the first member is the vertical midpoint of the pane's port
    // frame.
    static Point Centre(const LPane& pane) {
        Rect r{};
        pane.CalcPortFrameRect(r);
        return Point{static_cast<SInt16>((r.top + r.bottom) / 2), static_cast<SInt16>((r.left + r.right) / 2)};
    }
    // A positive up moves the mouse up the screen, as v falls; one drag step between press and
    // release.
    void Drag(PaneIDT knob, SInt16 up) {
        Point at = Centre(Pane(knob));
        host.MouseDown(window, at);
        at.v = static_cast<SInt16>(at.v - up);
        host.MouseDrag(window, at);
        host.MouseUp(window, at);
    }

    PP::HeadlessHost host;
    LWindow* window = nullptr;
};

// The knobs move about 200 steps over their range: -100..100 gives one per pixel, so 10 up reaches
// 10 and 30 down then reaches -20; 0..48000 gives 48000 / 200 = 240 per pixel, and 5 pixels down
// from 240 would be -960, clamped to 0.
TEST_F(ControlsTest, KnobMovesAboutTwoHundredStepsOverItsRange) {
    Drag(1, 10);
    EXPECT_EQ(Pane(1).GetValue(), 10);  // -100..100: one per pixel
    Drag(1, -30);
    EXPECT_EQ(Pane(1).GetValue(), -20);
    Drag(2, 1);
    EXPECT_EQ(Pane(2).GetValue(), 240);  // 0..48000: 240 per pixel
    Drag(2, -5);
    EXPECT_EQ(Pane(2).GetValue(), 0);  // clamped at the minimum
    EXPECT_EQ(host.GetCursor(), PP::CursorKind::Arrow);
}

// At the minimum the pointer sits left of and below the centre, at 0 straight up by 32 / 2 - 6 =
// 10 pixels, at the maximum right of and below the centre.
TEST_F(ControlsTest, KnobPointerTurnsFromLowerLeftOverTheTopToLowerRight) {
    auto& knob = Pane<CRoundSliderSmall>(1);
    const Point centre = Centre(knob);
    knob.SetValue(-100);
    Point p = knob.PointerCentre();
    EXPECT_LT(p.h, centre.h);
    EXPECT_GT(p.v, centre.v);
    knob.SetValue(0);
    p = knob.PointerCentre();
    EXPECT_LE(std::abs(p.h - centre.h), 1);  // straight up (the sum is truncated)
    EXPECT_EQ(p.v, centre.v - (32 / 2 - 6));
    knob.SetValue(100);
    p = knob.PointerCentre();
    EXPECT_GT(p.h, centre.h);
    EXPECT_GT(p.v, centre.v);
}

// The lambda collects the resource IDs of every cicn image in the draw log; after disabling all
// three knobs each draws the gray icon and none draws its pointer.
TEST_F(ControlsTest, DisabledKnobShowsItsGrayIconAndNoPointer) {
    auto images = [&] {
        std::vector<ResID> ids;
        for (const PP::DrawRecord& r : host.DrawLog())
            if (r.kind == PP::DrawRecord::Kind::Image && r.imageType == FourCC("cicn")) ids.push_back(r.imageID);
        return ids;
    };
    host.DrawPending();
    const std::vector<ResID> enabled = images();
    EXPECT_NE(std::find(enabled.begin(), enabled.end(), CRoundSliderSmall::kPointerIcon), enabled.end());
    host.ClearDrawLog();
    Pane(1).Disable();
    Pane(2).Disable();
    Pane(4).Disable();
    window->Refresh();
    host.DrawPending();
    const std::vector<ResID> disabled = images();
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), CRoundSliderSmall::kDisabledKnobIcon), 3);
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), CRoundSliderSmall::kPointerIcon), 0);
}

// Typing 300 into the field bound to the -250..250 knob gives one alert and leaves knob and field
// at 30, not at 250; typing -250 is accepted and the knob broadcasts its message with -250 as the
// parameter.
TEST_F(ControlsTest, NumberFieldSetsItsControlWithinRange) {
    auto& field = Pane<CTextControl>(3);
    auto& knob = Pane(4);
    MessageLog log;
    knob.AddListener(&log);
    EXPECT_EQ(PaneText(field), "0");
    host.Click(window, Centre(field));
    field.SelectAll();
    host.TypeText("300");
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].message, "Invalid value");
    EXPECT_EQ(knob.GetValue(), 30);
    EXPECT_EQ(PaneText(field), "30");
    field.SelectAll();
    host.TypeText("-250");
    EXPECT_EQ(knob.GetValue(), -250);
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back(), (std::pair<MessageT, SInt32>{kLinkedKnobMessage, -250}));
    // The knob's own changes show in the field.
    Drag(4, 3);
    EXPECT_EQ(PaneText(field), std::to_string(knob.GetValue()));
}

// With no bound control there is no range to check, so 99999 stays and no alert appears.
TEST_F(ControlsTest, NumberFieldWithoutLinkIsAPlainField) {
    auto& field = Pane<CTextControl>(5);
    EXPECT_EQ(field.GetControl(), nullptr);
    host.Click(window, Centre(field));
    field.SelectAll();
    host.TypeText("99999");
    EXPECT_EQ(PaneText(field), "99999");
    EXPECT_TRUE(host.Alerts().empty());
}

// SetRange(3, -1) lists -1 up to 3, five items, the minus drawn as an en dash; with the first
// argument below the second the menu is empty.
TEST_F(ControlsTest, IntegerPopupListsItsRange) {
    auto& popup = Pane<CIntegerPopupMenu>(6);
    popup.SetRange(3, -1);
    ASSERT_EQ(popup.CountMenuItems(), 5);
    EXPECT_EQ(popup.GetMenuItemText(1), "\xE2\x80\x93" "1");  // an en dash
    EXPECT_EQ(popup.GetMenuItemText(2), "0");
    EXPECT_EQ(popup.GetMenuItemText(5), "3");
    popup.SetRange(0, 1);
    EXPECT_EQ(popup.CountMenuItems(), 0);
}

// The tool captures the port's colours and pen size when it is constructed; the changes made after
// that are undone by Restore, giving back red, blue and a 3-pixel pen.
TEST_F(ControlsTest, DrawingToolPutsColoursAndPenBack) {
    const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
    StPortSaver keepPort;  // the window's port must not outlive the window as the current port
    SetPort(window->GetGrafPort());
    RGBForeColor(&red);
    RGBBackColor(&blue);
    PenSize(3, 3);
    TDrawingTool tool;
    tool.SetForeColor(kWhiteColor);
    RGBBackColor(&kBlackColor);
    PenSize(1, 1);
    tool.Restore();
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(fore, red);
    EXPECT_EQ(back, blue);
    EXPECT_EQ(pen.pnSize.h, 3);
}

}  // namespace
