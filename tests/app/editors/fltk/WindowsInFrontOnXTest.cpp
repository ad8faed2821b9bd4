// Windows of the real application on a bare X server (no window manager, as
// under Xvfb): a window opened from a menu or a key comes up in front of the
// window the command came from, and a new document becomes the active window.
#include "tests/app/editors/fltk/AppOnX.h"
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/powerplant/UDesktop.h"

namespace {

// Handles what the X server has sent so far, the events that our own
// requests caused (a grab's end, a map) included.
void Settle() {
    XSync(fl_display, False);
    xvfb::RunUntil([] { return XPending(fl_display) == 0; });
}

// Whether X window `upper` lies above `lower` among the screen's windows.
bool LiesAbove(unsigned long upper, unsigned long lower) {
    const std::vector<unsigned long> order = xvfb::StackingOrder();
    const auto up = std::find(order.begin(), order.end(), upper), down = std::find(order.begin(), order.end(), lower);
    return up != order.end() && down != order.end() && up > down;
}

unsigned long XidOf(LWindow& window) { return fl_xid(&xvfb::NativeOf(window)); }

// The act of a script for a menu's own loop: Down `downs` times, then Return.
std::function<void(Fl_Window&)> ChooseItem(int downs) {
    return [downs](Fl_Window&) {
        std::vector<std::string> keys{"key"};
        keys.insert(keys.end(), static_cast<std::size_t>(downs), "Down");
        keys.emplace_back("Return");
        xvfb::Xdotool(keys);
    };
}

// A click with the real mouse on the title of a document window's menu
// `titleX` pixels from the window's left edge.
void ClickMenuTitle(LWindow& document, int titleX) {
    const Rect bounds = BoundsOf(document);
    xvfb::Xdotool({"mousemove", Num(bounds.left + titleX), Num(bounds.top - 12), "click", "1"});
}

// Once the window that came up is drawn and all that followed is handled: it
// lies above the window the command came from and is the active one.
void ExpectInFrontAndActive(LWindow& shown, LWindow& from) {
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(shown)));
    Settle();
    EXPECT_TRUE(LiesAbove(XidOf(shown), XidOf(from)));
    EXPECT_EQ(UDesktop::FetchTopRegular(), &shown);
    EXPECT_TRUE(shown.IsActive());
    EXPECT_FALSE(from.IsActive());
}

using WindowsOnX = AppOnX;

TEST_F(WindowsOnX, TheAboutBoxChosenFromTheMenuComesUpInFrontAndActive) {
    LWindow* document = inst->GetWindow();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*document)));
    xvfb::ModalScript menu(ChooseItem(1));  // Dorvu > About Dorvu
    ClickMenuTitle(*document, 20);
    ASSERT_TRUE(xvfb::RunUntil([&] { return app->GetAboutWindow() != nullptr; }));
    ExpectInFrontAndActive(*app->GetAboutWindow(), *document);
}

// File > New Instrument from the menu, then its key Ctrl+N, each with the
// pointer resting on the front document's row numbers (where a click does nothing).
TEST_F(WindowsOnX, ANewDocumentComesUpInFrontAndActive) {
    const struct {
        const char* way;
        bool fromMenu;
    } kWays[] = {{"File > New Instrument", true}, {"Ctrl+N", false}};
    LWindow* front = inst->GetWindow();
    ASSERT_NE(front, nullptr);
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.way);
        ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*front)));
        const std::vector<LDocument*> before = LDocument::GetDocumentList();
        const Rect bounds = BoundsOf(*front);
        xvfb::Xdotool({"mousemove", Num(bounds.left + 8), Num(bounds.bottom - 8)});
        std::optional<xvfb::ModalScript> menu;
        if (way.fromMenu) {
            menu.emplace(ChooseItem(1));
            ClickMenuTitle(*front, 80);
        } else {
            xvfb::Xdotool({"key", "ctrl+n"});
        }
        ASSERT_TRUE(xvfb::RunUntil([&] { return LDocument::GetDocumentList().size() == before.size() + 1; }));
        LWindow* made = nullptr;
        for (LDocument* doc : LDocument::GetDocumentList())
            if (std::find(before.begin(), before.end(), doc) == before.end()) made = dynamic_cast<DRInst*>(doc)->GetWindow();
        ASSERT_NE(made, nullptr);
        ExpectInFrontAndActive(*made, *front);
        front = made;
    }
}

// A menu key that another program sends to a document window (an X
// SendEvent, as xdotool key --window does) acts as the typed key does, also
// when the focus rests on no window of ours: Ctrl+S asks where to save the
// untitled instrument (an item the menu showed disabled when it was built),
// and the floating editors stay above the document.
TEST_F(WindowsOnX, AMenuKeySentToADocumentWindowActs) {
    if (xvfb::OnADesktop()) GTEST_SKIP() << "a window manager gives the focus itself";
    LWindow* document = inst->GetWindow();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*document)));
    const unsigned long xid = XidOf(*document);
    // As on a server without a window manager: the focus follows the pointer,
    // which rests on the bare screen.
    Point bare{0, 0};
    for (SInt16 v = 767; v > 0 && bare.v == 0; v -= 16)
        for (SInt16 h = 1023; h > 0; h -= 16)
            if (UDesktop::FindWindowAt(Point{v, h}) == nullptr) {
                bare = Point{v, h};
                break;
            }
    ASSERT_NE(bare.v, 0) << "windows cover the whole screen";
    XSetInputFocus(fl_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    xvfb::Xdotool({"mousemove", Num(bare.h), Num(bare.v)});
    Settle();
    ASSERT_EQ(Fl::focus(), nullptr);
    bool asked = false;
    xvfb::ModalScript saveDialog([&](Fl_Window& dialog) {
        asked = true;
        xvfb::Xdotool({"key", "--window", Num(static_cast<int>(fl_xid(&dialog))), "Escape"});
    });
    xvfb::Xdotool({"key", "--window", Num(static_cast<int>(xid)), "ctrl+s"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return asked && Fl::modal() == nullptr; }));
    LWindow* editor = app->GetEnvelopeWindow();
    ASSERT_NE(editor, nullptr);
    Settle();
    EXPECT_TRUE(LiesAbove(XidOf(*editor), xid));
}

}  // namespace
