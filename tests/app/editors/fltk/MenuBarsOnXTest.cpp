// Which windows of the real application carry the menu bar on an X server:
// the document's own window does; the About box, the keyboard, the MIDI
// input and Quick Set windows and the floating editors do not (a copy there
// was cut off by the narrow windows). A menu key typed in any of them still
// reaches the application's commands.
#include "tests/app/editors/fltk/AppOnX.h"
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>

#include "app/editors/CQuickSetInstWindow.h"
#include "platform/powerplant/UDesktop.h"

namespace {

// The menu bars among the FLTK window's widgets.
int MenuBarsIn(Fl_Window& native) {
    int bars = 0;
    for (int i = 0; i < native.children(); ++i)
        if (dynamic_cast<Fl_Menu_Bar*>(native.child(i)) != nullptr) ++bars;
    return bars;
}

class MenuBarsOnX : public AppOnX {
protected:
    // The application's own windows besides the instrument's, each opened
    // as the user opens it and drawn.
    struct Opened {
        const char* name;
        LWindow* window;
    };
    std::vector<Opened> OpenOtherWindows() {
        app->ObeyCommand(cmd::OpenKeyboardWindow, nullptr);
        app->ObeyCommand(cmd::OpenMidiInputWindow, nullptr);
        for (CommandT open : {cmd::OpenEnvelopeWindow, cmd::OpenFilterWindow, cmd::OpenLFOWindow, cmd::OpenTuningWindow})
            app->ObeyCommand(open, nullptr);
        inst->GetWindow()->ObeyCommand(cmd::OpenQuickSet, nullptr);
        app->ObeyCommand(cmd_About, nullptr);
        LWindow* quickSet = nullptr;
        for (LWindow* w : UDesktop::Windows())
            if (dynamic_cast<CQuickSetInstWindow*>(w) != nullptr) quickSet = w;
        std::vector<Opened> opened = {{"About", app->GetAboutWindow()},
                                      {"Keyboard", app->GetKeyboardWindow()},
                                      {"MIDI Input", app->GetMidiInputWindow()},
                                      {"Quick Set", quickSet},
                                      {"envelope", app->GetEnvelopeWindow()},
                                      {"filter", app->GetFilterWindow()},
                                      {"LFO", app->GetLFOWindow()},
                                      {"tuning", app->GetTuningWindow()}};
        for (const Opened& o : opened) {
            EXPECT_NE(o.window, nullptr) << o.name << " did not open";
            if (o.window == nullptr) continue;
            o.window->UpdatePort();
            EXPECT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*o.window))) << o.name;
        }
        return opened;
    }
};

TEST_F(MenuBarsOnX, OnlyTheDocumentWindowCarriesTheMenuBar) {
    LWindow* document = inst->GetWindow();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*document)));
    EXPECT_EQ(MenuBarsIn(xvfb::NativeOf(*document)), 1);
    for (const Opened& o : OpenOtherWindows()) {
        if (o.window == nullptr) continue;
        SCOPED_TRACE(o.name);
        Fl_Window& native = xvfb::NativeOf(*o.window);
        EXPECT_EQ(MenuBarsIn(native), 0);
        // The X window is the content and nothing above it.
        const Rect content = BoundsOf(*o.window);
        EXPECT_EQ(native.h(), content.bottom - content.top);
    }
}

// Ctrl+N typed with the focus in each window without a menu bar makes a new
// instrument, as it does in the document's window. (The About box is left
// out: while it is in front every command is disabled.)
TEST_F(MenuBarsOnX, AMenuKeyTypedInAWindowWithoutMenuBarActs) {
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*inst->GetWindow())));
    std::vector<Opened> opened = OpenOtherWindows();
    app->ObeyCommand(cmd::CloseAbout, nullptr);
    PP::RunDeferredWork();
    opened.erase(opened.begin());
    for (const Opened& o : opened) {
        if (o.window == nullptr) continue;
        SCOPED_TRACE(o.name);
        const std::size_t before = LDocument::GetDocumentList().size();
        Fl_Window& native = xvfb::NativeOf(*o.window);
        xvfb::FocusNativeWindow(fl_xid(&native));
        xvfb::Xdotool({"key", "ctrl+n"});
        EXPECT_TRUE(xvfb::RunUntil([&] { return LDocument::GetDocumentList().size() == before + 1; }));
    }
}

}  // namespace
