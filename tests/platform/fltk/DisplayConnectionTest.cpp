// Connecting to the X server at start-up: a server started without -noreset
// (as Xvfb often is) resets whenever its last client leaves, and meanwhile
// refuses new connections ("try again") or drops them; the FLTK host's
// connection rides that out, and no server at all fails at once.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <X11/Xlib.h>

#include "platform/host/fltk/FltkDisplay.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

// Each connection comes right after the last client left (as a program's
// does after another looked whether the display is there): the server is
// resetting then. Each reset runs the keymap compiler in a process of its
// own, which the server waits for before it answers anyone: on a machine
// busy with other work a connection can wait a second or more, so the
// connections are few enough to stay far within a case's time.
TEST(DisplayConnection, AServerThatResetsAfterEachLastClientIsReachedEveryTime) {
    xvfb::Server server({"-screen", "0", "1280x1024x24"});
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    for (int i = 0; i < 20; ++i) {
        Display* display = fltkhost::ConnectToDisplay(server.Display());
        ASSERT_NE(display, nullptr) << "connection " << i;
        XCloseDisplay(display);  // the last client leaves: the server resets
    }
}

TEST(DisplayConnection, NoDisplayNamedOrNoServerIsNone) {
    EXPECT_EQ(fltkhost::ConnectToDisplay(""), nullptr);
    EXPECT_EQ(fltkhost::ConnectToDisplay(":99999"), nullptr);
}

}  // namespace
