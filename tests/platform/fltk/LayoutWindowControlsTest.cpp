// A window built from a layout table, with a text field, a popup, a check box
// and a slider, shown by the FLTK host and driven with real X input: the
// values reach the window's listener and the captured pixels show them.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <chrono>
#include <functional>
#include <map>

#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/LPopupButton.h"
#include "platform/powerplant/LSlider.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/UReanimator.h"
#include "platform/powerplant/URegistrar.h"
#include "platform/host/fltk/FltkWindow.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

constexpr ResIDT kLayoutID = 9001;
constexpr Rect kBounds{100, 100, 300, 420};  // content, global: top, left, bottom, right
enum : MessageT { msg_Text = 101, msg_Popup = 102, msg_Check = 103, msg_Slider = 104 };

const SLayout kControlsWindow(
    kLayoutID, LayoutWindow(0, "Controls", kBounds),
    {LayoutPane(LEditText::class_ID, 1, 20, 20, 200, 24).Title("abc").Message(msg_Text).Flags(layout_Default | layout_HasBox),
     LayoutPane(LPopupButton::class_ID, 2, 20, 60, 160, 22).Values(1, 1, 3).Message(msg_Popup).Items({"One", "Two", "Three"}),
     LayoutPane(LCheckBox::class_ID, 3, 20, 100, 160, 20).Title("Stream from disk").Values(0, 0, 1).Message(msg_Check),
     LayoutPane(LSlider::class_ID, 4, 20, 140, 200, 24).Values(0, 0, 100).Message(msg_Slider)},
    {1, 2, 3, 4});

// What reached the window's listener: the last value of each message.
class Recorder final : public LListener {
public:
    void ListenToMessage(MessageT message, void* param) override {
        ++counts[message];
        if (message != msg_Text && param != nullptr) values[message] = *static_cast<SInt32*>(param);
    }
    std::map<MessageT, SInt32> values;
    std::map<MessageT, int> counts;
};

void ClickAt(const Rect& window, SInt16 h, SInt16 v) {
    xvfb::Xdotool({"mousemove", std::to_string(window.left + h), std::to_string(window.top + v), "click", "1"});
}

TEST(LayoutWindowOnX, ControlsTakeRealInputAndBroadcastIt) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    PP::RegisterFrameworkClasses();
    ULayouts::Register(kControlsWindow);
    FlushEvents(everyEvent, 0);

    LWindow* window = LWindow::CreateWindow(kLayoutID, nullptr);
    ASSERT_NE(window, nullptr);
    Recorder recorder;
    UReanimator::LinkListenerToBroadcasters(&recorder, window, kLayoutID);
    window->Show();
    window->UpdatePort();
    Fl_Window& native = xvfb::NativeOf(*window);
    ASSERT_TRUE(xvfb::WaitUntilDrawn(native));
    xvfb::FocusNativeWindow(fl_xid(&native));
    Rect global;
    window->GetGlobalBounds(global);
    const std::string before = xvfb::ArtifactPath("layout_window_before.png");
    ASSERT_TRUE(xvfb::CaptureToPng(global, before));

    // Check box: one click turns it on.
    ClickAt(global, 28, 110);
    EXPECT_TRUE(xvfb::RunUntil([&] { return recorder.values.count(msg_Check) > 0; }));
    EXPECT_EQ(recorder.values[msg_Check], 1);

    // Slider: a click at the middle of the track moves the value there.
    ClickAt(global, 120, 152);
    EXPECT_TRUE(xvfb::RunUntil([&] { return recorder.values.count(msg_Slider) > 0; }));
    EXPECT_NEAR(recorder.values[msg_Slider], 50, 10);

    // Popup: the menu opens in a nested loop; Down and Return choose the next item.
    {
        xvfb::ModalScript script([](Fl_Window&) { xvfb::Xdotool({"key", "Down", "Return"}); });
        ClickAt(global, 80, 71);
        EXPECT_TRUE(xvfb::RunUntil([&] { return recorder.values.count(msg_Popup) > 0; }));
    }
    EXPECT_EQ(recorder.values[msg_Popup], 2);

    // Text field: a click makes it the target, typed keys go into it.
    xvfb::FocusNativeWindow(fl_xid(&native));
    ClickAt(global, 200, 32);
    LPane* textField = window->FindPaneByID(1);
    EXPECT_TRUE(xvfb::RunUntil([&] { return LCommander::GetTarget() == dynamic_cast<LCommander*>(textField); }));
    xvfb::Xdotool({"type", "--delay", "30", "xyz"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return recorder.counts[msg_Text] >= 3; }));
    Str255 text;
    textField->GetDescriptor(text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "abcxyz");

    window->UpdatePort();
    const std::string after = xvfb::ArtifactPath("layout_window_after.png");
    ASSERT_TRUE(xvfb::CaptureToPng(global, after));
    xvfb::Picture was, is;
    ASSERT_TRUE(was.Load(before));
    ASSERT_TRUE(is.Load(after));
    // The check box shows its mark, the slider its thumb further right, the
    // field more ink for the longer text.
    const Rect checkBox{100, 20, 120, 40}, sliderRight{140, 100, 164, 220}, field{20, 20, 44, 220};
    EXPECT_GT(is.Count(checkBox, kBlackColor, 100), was.Count(checkBox, kBlackColor, 100));
    EXPECT_NE(is.Count(sliderRight, kWhiteColor, 30), was.Count(sliderRight, kWhiteColor, 30));
    EXPECT_LT(is.Count(field, kWhiteColor, 30), was.Count(field, kWhiteColor, 30));

    const ::Window xid = fl_xid(&native);
    window->DoClose();
    EXPECT_TRUE(xvfb::RunUntil([&] { return fl_find(xid) == nullptr; }));
    ULayouts::Unregister(kLayoutID);
}

}  // namespace
