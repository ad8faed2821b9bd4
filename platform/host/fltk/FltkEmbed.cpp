// Windows embedded in another program's X window (a plug-in's editor in its
// host's window): the FLTK window is reparented into it at its corner, while
// FLTK keeps the window's place on the screen, so that the framework's
// global coordinates of clicks match.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/host/fltk/FltkHostImpl.h"
#include "platform/host/fltk/FltkWindow.h"

namespace fltkhost {

namespace {

::Window XWindowOf(std::uintptr_t systemWindow) { return static_cast<::Window>(systemWindow); }

// The top-left corner of an X window on the root window; false when X cannot tell.
bool RootOrigin(std::uintptr_t systemWindow, int& x, int& y) {
    if (fl_display == nullptr || systemWindow == 0) return false;
    ::Window child = 0;
    return XTranslateCoordinates(fl_display, XWindowOf(systemWindow), RootWindow(fl_display, fl_screen), 0, 0, &x,
                                 &y, &child) != 0;
}

}  // namespace

bool FltkHost::SystemWindowOrigin(std::uintptr_t systemWindow, Point& global) {
    int x = 0, y = 0;
    if (!RootOrigin(systemWindow, x, y)) return false;
    global = Point{static_cast<SInt16>(y), static_cast<SInt16>(x)};
    return true;
}

bool FltkWindow::EmbedIn(std::uintptr_t systemWindow) {
    Fl_Window& window = NativeWindow();
    if (fl_display == nullptr || systemWindow == 0 || !window.shown()) return false;
    XReparentWindow(fl_display, fl_xid(&window), XWindowOf(systemWindow), 0, 0);
    XMapWindow(fl_display, fl_xid(&window));
    XSync(fl_display, False);
    mEmbeddingParent = systemWindow;
    return true;
}

void FltkWindow::FollowEmbeddingParent() {
    Fl_Window& window = NativeWindow();
    if (mEmbeddingParent == 0 || !window.shown()) return;
    int x = 0, y = 0;
    if (!RootOrigin(mEmbeddingParent, x, y)) return;
    if (x == window.x() && y == window.y()) return;
    // FLTK keeps the window's screen place (and tells the framework); the X
    // window itself stays at the parent's corner.
    window.position(x, y);
    XMoveWindow(fl_display, fl_xid(&window), 0, 0);
    XSync(fl_display, False);
}

std::uintptr_t FltkWindow::NativeID() const {
    Fl_Window& window = const_cast<FltkWindow*>(this)->NativeWindow();  // fl_xid is not const
    return window.shown() ? fl_xid(&window) : 0;
}

}  // namespace fltkhost
