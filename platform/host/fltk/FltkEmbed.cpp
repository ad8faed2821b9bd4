// Windows made inside another program's X window (a plug-in's editor in its
// host's window). The X window is created as a child of the other program's
// window, at its corner, before it is ever mapped: a window manager only
// redirects the mapping of top-level windows, so it never sees ours and
// cannot race us for it. FLTK keeps the window's place on the screen, so
// that the framework's global coordinates of clicks match.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#define FL_INTERNALS  // Fl_X: a window whose X window we create ourselves
#include <FL/x.H>

#include "platform/host/fltk/FltkHostImpl.h"
#include "platform/host/fltk/FltkWindow.h"

// FLTK's own, which its headers leave out: its text drawing lets go of `id`
// when that is the drawable it drew in last (Fl_Window::hide calls it).
void fl_destroy_xft_draw(Window id);

namespace fltkhost {

namespace {

::Window XWindowOf(std::uintptr_t systemWindow) { return static_cast<::Window>(systemWindow); }

// What FLTK selects on its top-level windows: drawing, moves, input, focus.
constexpr long kEmbeddedEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                                    KeymapStateMask | FocusChangeMask | ButtonPressMask | ButtonReleaseMask |
                                    EnterWindowMask | LeaveWindowMask | PropertyChangeMask | PointerMotionMask;

// Keeps the X errors of a scope from FLTK's handler, which would print them:
// the other program may destroy its window (and with it ours) at any time.
class StXErrorTrap {
public:
    // `earlierToo`: also the errors of requests made before, which a window
    // the other program destroyed under us leaves (drawn before we heard).
    explicit StXErrorTrap(bool earlierToo = false) {
        if (!earlierToo) XSync(fl_display, False);
        sFailed = false;
        mOld = XSetErrorHandler(&Caught);
    }
    ~StXErrorTrap() {
        XSync(fl_display, False);
        XSetErrorHandler(mOld);
    }
    StXErrorTrap(const StXErrorTrap&) = delete;
    StXErrorTrap& operator=(const StXErrorTrap&) = delete;
    // Whether a request of the scope so far failed.
    bool Failed() {
        XSync(fl_display, False);
        return sFailed;
    }

private:
    static int Caught(Display*, XErrorEvent*) {
        sFailed = true;
        return 0;
    }
    static inline bool sFailed = false;
    XErrorHandler mOld;
};

// The top-left corner of an X window on the root window; false when X cannot tell.
bool RootOrigin(::Window window, int& x, int& y) {
    if (fl_display == nullptr || window == 0) return false;
    StXErrorTrap trap;
    ::Window child = 0;
    return XTranslateCoordinates(fl_display, window, RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child) != 0 &&
           !trap.Failed();
}

// Tells FLTK that a window's place on the screen changed, as a window manager
// does for a top-level window (a synthetic ConfigureNotify): FLTK takes the
// place from the X server and the framework hears of it, while the X window
// stays where it is in its parent.
void TellFltkOfNewPlace(Fl_Window& window, int x, int y) {
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.send_event = True;
    event.xconfigure.display = fl_display;
    event.xconfigure.event = event.xconfigure.window = fl_xid(&window);
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = window.w();
    event.xconfigure.height = window.h();
    fl_handle(event);
}

}  // namespace

bool FltkHost::SystemWindowOrigin(std::uintptr_t systemWindow, Point& global) {
    int x = 0, y = 0;
    if (!RootOrigin(XWindowOf(systemWindow), x, y)) return false;
    global = Point{static_cast<SInt16>(y), static_cast<SInt16>(x)};
    return true;
}

bool FltkWindow::EmbedIn(std::uintptr_t systemWindow) {
    Fl_Window& window = NativeWindow();
    if (fl_display == nullptr || fl_visual == nullptr || systemWindow == 0 || window.shown()) return false;
    XSetWindowAttributes attributes{};
    attributes.border_pixel = 0;
    attributes.colormap = fl_colormap;
    attributes.bit_gravity = ForgetGravity;
    attributes.event_mask = kEmbeddedEventMask;
    ::Window xid = 0;
    {
        StXErrorTrap trap;
        xid = XCreateWindow(fl_display, XWindowOf(systemWindow), 0, 0, static_cast<unsigned>(window.w()),
                            static_cast<unsigned>(window.h()), 0, fl_visual->depth, InputOutput, fl_visual->visual,
                            CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &attributes);
        if (trap.Failed()) return false;  // no such window (any more)
    }
    // From here on FLTK handles the window as one of its own top-level
    // windows (its parent is none of FLTK's), as Fl_X::make_xid would.
    Fl_X::set_xid(&window, xid);
    mEmbeddingParent = systemWindow;
    XMapWindow(fl_display, xid);
    window.set_visible();
    window.handle(FL_SHOW);
    window.redraw();
    XSync(fl_display, False);
    return true;
}

void FltkWindow::FollowEmbeddingParent() {
    Fl_Window& window = NativeWindow();
    if (mEmbeddingParent == 0 || !window.shown()) return;
    int x = 0, y = 0;
    if (!RootOrigin(fl_xid(&window), x, y)) {
        ForgetGoneEmbedding();
        return;
    }
    if (x != window.x() || y != window.y()) TellFltkOfNewPlace(window, x, y);
}

bool FltkWindow::ForgetGoneEmbedding() {
    Fl_Window& window = NativeWindow();
    if (mEmbeddingParent == 0 || !window.shown()) return false;
    StXErrorTrap trap(true);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(fl_display, fl_xid(&window), &attributes) != 0) return false;
    // FLTK's text drawing keeps its last drawable, which may be our back
    // buffer, gone with the window; hiding forgets only the window's own.
    if (const Fl_X* x = Fl_X::i(&window); x != nullptr && x->other_xid != 0) fl_destroy_xft_draw(x->other_xid);
    // Hidden while FLTK still knows the window (it frees what it made for it,
    // which X no longer has), so that FLTK does not make it again; the editor
    // stays closed until the host opens it again.
    LeaveEmbeddingParent();
    return true;
}

void FltkWindow::LeaveEmbeddingParent() {
    Fl_Window& window = NativeWindow();
    if (mEmbeddingParent == 0) return;
    // The other program may have destroyed its window, and ours with it.
    StXErrorTrap trap;
    window.hide();
    mEmbeddingParent = 0;
}

bool FltkWindow::IsOnScreen() const {
    if (mEmbeddingParent == 0) return IsVisible();
    // Hosts hide their plug-in window without closing the editor: ours stays
    // mapped inside it, but X tells whether every window around it is mapped.
    Fl_Window& window = const_cast<FltkWindow*>(this)->NativeWindow();  // fl_xid is not const
    if (!window.shown()) return false;
    StXErrorTrap trap;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(fl_display, fl_xid(&window), &attributes) != 0 && !trap.Failed() &&
           attributes.map_state == IsViewable;
}

std::uintptr_t FltkWindow::NativeID() const {
    Fl_Window& window = const_cast<FltkWindow*>(this)->NativeWindow();  // fl_xid is not const
    return window.shown() ? fl_xid(&window) : 0;
}

}  // namespace fltkhost
