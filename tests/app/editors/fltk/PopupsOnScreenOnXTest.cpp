// Popup menus of the real application on an X server stay on the screen: the
// Quick Set window near the bottom of the screen pops its parameter menu (15
// items) up wholly on the screen, and its value menu (128 keys, taller than
// the screen) over the whole height of the screen, scrolling, with the
// current value in sight; FLTK alone would put the current item under the
// pointer and leave the rest of the menu below the screen.
#include "tests/app/editors/fltk/AppOnX.h"
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "app/editors/CQuickSetInstWindow.h"
#include "platform/powerplant/UDesktop.h"

namespace {

constexpr int kScreenHeight = 768;  // the test server's screen (no panel takes a part of it)

using PopupsOnScreenOnX = AppOnX;

TEST_F(PopupsOnScreenOnX, AQuickSetPopupNearTheBottomStaysOnTheScreen) {
    inst->GetWindow()->ObeyCommand(cmd::OpenQuickSet, nullptr);
    CQuickSetInstWindow* quickSet = nullptr;
    for (LWindow* w : UDesktop::Windows())
        if (auto* found = dynamic_cast<CQuickSetInstWindow*>(w)) quickSet = found;
    ASSERT_NE(quickSet, nullptr);
    // The window's bottom edge 5 pixels above the screen's.
    const Rect placed = BoundsOf(*quickSet);
    quickSet->MoveWindowTo(100, static_cast<SInt16>(kScreenHeight - 5 - (placed.bottom - placed.top)));
    quickSet->UpdatePort();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*quickSet)));

    const struct {
        const char* name;
        PaneIDT pane;
        bool tallerThanTheScreen;
    } kCases[] = {{"parameter (15 items)", 14, false}, {"value (keys 0 to 127)", 16, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LPane* popup = quickSet->FindPaneByID(c.pane);
        ASSERT_NE(popup, nullptr);
        const Point at = CentreOf(*quickSet, *popup);
        ASSERT_GT(at.v, kScreenHeight - 100) << "the popup is not near the bottom";
        bool looked = false;
        xvfb::ModalScript menu([&](Fl_Window& shown) {
            looked = true;
            const int top = shown.y(), bottom = shown.y() + shown.h();
            if (c.tallerThanTheScreen) {
                EXPECT_GT(shown.h(), kScreenHeight);
                EXPECT_LE(top, 0);
                EXPECT_GE(bottom, kScreenHeight);
            } else {
                EXPECT_GE(top, 0);
                EXPECT_LE(bottom, kScreenHeight);
            }
            // The current item (drawn in the selection colour) shows on the screen.
            const Rect onScreen{static_cast<SInt16>(std::max(top, 0)), static_cast<SInt16>(shown.x()),
                                static_cast<SInt16>(std::min(bottom, kScreenHeight)),
                                static_cast<SInt16>(shown.x() + shown.w())};
            xvfb::Picture picture;
            const std::string path = xvfb::ArtifactPath(std::string("quick_set_popup_") + Num(c.pane) + ".png");
            if (xvfb::CaptureToPng(onScreen, path) && picture.Load(path)) {
                const Rect whole{0, 0, static_cast<SInt16>(picture.height), static_cast<SInt16>(picture.width)};
                EXPECT_GT(picture.Count(whole, RGBColor{0, 0, 128 * 257}, 40), 0) << "no current item in sight";
            } else {
                ADD_FAILURE() << "no picture of the menu";
            }
            xvfb::Xdotool({"key", "Escape"});
        });
        xvfb::Xdotool({"mousemove", Num(at.h), Num(at.v), "click", "1"});
        EXPECT_TRUE(xvfb::RunUntil([&] { return looked && Fl::grab() == nullptr; }));
    }
}

}  // namespace
