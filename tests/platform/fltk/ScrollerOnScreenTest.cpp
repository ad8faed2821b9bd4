// A scroller in a window shown by the FLTK host, driven with real X input:
// the mouse wheel (buttons 4 and 5) scrolls the view under the pointer, and a
// drag on the bar's thumb scrolls the view with it; the captured pixels show
// the thumb where the pointer left it.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <string>

#include "platform/powerplant/LScrollerView.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/URegistrar.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

constexpr ResIDT kLayoutID = 9002;
constexpr Rect kBounds{100, 100, 300, 400};  // content, global: top, left, bottom, right

// Left: a scroller 150 x 200 with a vertical bar, lines of 24, over a view
// 135 x 200 showing an image 2400 tall (scrolls 0..2200). Its bar spans the
// window's height: arrows of 15, a 15-pixel thumb travelling 155 pixels from
// 15, so thumb offset t means scroll t * 2200 / 155. Right: a plain view.
const SLayout kScrollerWindow(
    kLayoutID, LayoutWindow(0, "Scroller", kBounds),
    {LayoutPane(LScrollerView::class_ID, 1, 0, 0, 150, 200).Values(1, 0, 24).Extra(2).Sub(
         {LayoutPane(LView::class_ID, 2, 0, 0, 135, 200).Image(135, 2400)}),
     LayoutPane(LView::class_ID, 3, 150, 0, 150, 200)});

std::string Text(int n) { return std::to_string(n); }

TEST(ScrollerOnX, TheWheelAndAThumbDragScrollTheViewUnderThePointer) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    PP::RegisterFrameworkClasses();
    ULayouts::Register(kScrollerWindow);
    FlushEvents(everyEvent, 0);

    LWindow* window = LWindow::CreateWindow(kLayoutID, nullptr);
    ASSERT_NE(window, nullptr);
    window->Show();
    window->UpdatePort();
    Fl_Window& native = xvfb::NativeOf(*window);
    ASSERT_TRUE(xvfb::WaitUntilDrawn(native));
    auto* view = dynamic_cast<LView*>(window->FindPaneByID(2));
    ASSERT_NE(view, nullptr);
    const auto scroll = [&] {
        SPoint32 at;
        view->GetScrollPosition(at);
        return at.v;
    };
    const int left = kBounds.left, top = kBounds.top;

    // Two notches down over the view: three lines of 24 each; one back up.
    xvfb::Xdotool({"mousemove", Text(left + 60), Text(top + 100), "click", "5", "click", "5"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return scroll() == 144; })) << scroll();
    xvfb::Xdotool({"click", "4"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return scroll() == 72; })) << scroll();
    // Over the plain view beside it nothing scrolls; the turn after it shows
    // that the first was handled (events come in order).
    xvfb::Xdotool({"mousemove", Text(left + 220), Text(top + 100), "click", "5",
                   "mousemove", Text(left + 60), Text(top + 100), "click", "4"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return scroll() == 0; })) << scroll();

    // The thumb at the top (15..29) taken 5 pixels in and dragged to 82: its
    // top at 77, offset 62, scroll 62 * 2200 / 155.
    xvfb::Xdotool({"mousemove", Text(left + 142), Text(top + 20), "mousedown", "1",
                   "mousemove", Text(left + 142), Text(top + 50),
                   "mousemove", Text(left + 142), Text(top + 82), "mouseup", "1"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return scroll() == 880; })) << scroll();

    window->UpdatePort();
    const std::string shot = xvfb::ArtifactPath("scroller_thumb_dragged.png");
    ASSERT_TRUE(xvfb::CaptureToPng(kBounds, shot));
    xvfb::Picture picture;
    ASSERT_TRUE(picture.Load(shot));
    // The thumb (grey, across the bar) lies at 77..91, and no more at the top
    // of the track.
    const RGBColor grey{0x7F7F, 0x7F7F, 0x7F7F};
    const Rect thumbNow{77, 135, 92, 150}, thumbBefore{15, 135, 30, 150};
    EXPECT_EQ(picture.Count(thumbNow, grey, 24), 15 * 15);
    EXPECT_EQ(picture.Count(thumbBefore, grey, 24), 0);

    // A click on the track above the thumb still pages: 200 - 24 up.
    xvfb::Xdotool({"mousemove", Text(left + 142), Text(top + 40), "click", "1"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return scroll() == 704; })) << scroll();

    const ::Window xid = fl_xid(&native);
    window->DoClose();
    EXPECT_TRUE(xvfb::RunUntil([&] { return fl_find(xid) == nullptr; }));
    ULayouts::Unregister(kLayoutID);
}

}  // namespace
