#include "platform/host/fltk/FltkHost.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/XKBlib.h>

#include <cstdint>
#include <cstdlib>

#include "platform/host/fltk/FltkDisplay.h"
#include "platform/host/fltk/FltkHostImpl.h"
#include "platform/host/fltk/FltkMenus.h"
#include "platform/host/fltk/FltkPort.h"
#include "platform/host/fltk/FltkWindow.h"

namespace fltkhost {
namespace {

FltkHost* gCurrentHost = nullptr;  // the timers' way back to their host


}  // namespace

FltkHost::FltkHost() {
    fl_open_display();
    // Held keys then repeat as key presses without releases in between, so a
    // repeat can be told from a new press (auto-key versus key-down).
    XkbSetDetectableAutoRepeat(fl_display, True, nullptr);
    Fl::lock();  // lets other threads wake the event loop with Fl::awake
    Fl::visual(FL_RGB);
    Fl::add_system_handler(&WatchEvents, this);
    gCurrentHost = this;
}

namespace {

// Whether a FocusIn says that the window was given the focus: by a window
// manager or a program naming it. Without a window manager the focus follows
// the pointer, and every grab (a menu, a drag) takes it away and gives it back
// to whatever window lies under the pointer: neither brings that window forward.
bool FocusGivenToWindow(const XFocusChangeEvent& focus) {
    const bool normal = focus.mode == NotifyNormal || focus.mode == NotifyWhileGrabbed;
    const bool named = focus.detail == NotifyAncestor || focus.detail == NotifyVirtual ||
                       focus.detail == NotifyNonlinear || focus.detail == NotifyNonlinearVirtual;
    return normal && named;
}

// Whether the window still has the focus: a FocusIn handled late (the focus
// moved on since) activates nothing.
bool HasFocusNow(::Window xid) {
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focused, &revert);
    return focused == xid;
}

}  // namespace

// Sees every X event before FLTK: a key press of a key already down is a
// repeat. Releases are seen whichever of our windows has the focus. A window
// given the focus comes forward as the active one.
int FltkHost::WatchEvents(void* xevent, void* data) {
    auto* host = static_cast<FltkHost*>(data);
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type == KeyPress || event->type == KeyRelease) {
        if (event->type == KeyPress)
            host->mLastPressRepeated = !host->mKeysDown.insert(event->xkey.keycode).second;
        else
            host->mKeysDown.erase(event->xkey.keycode);
        host->GiveKeysAHome(event->xkey.window);
    } else if (event->type == FocusIn) {
        host->mKeysDown.clear();  // releases made while another program had the focus were not seen
        if (FocusGivenToWindow(event->xfocus) && HasFocusNow(event->xfocus.window))
            if (FltkWindow* window = host->WindowOf(event->xfocus.window)) window->FocusGiven();
    } else if (event->type == MapNotify || event->type == Expose) {
        // A window is shown when it and its ancestors are mapped: under a
        // window manager its frame may be mapped after the window itself,
        // and an expose tells that the window can be seen.
        host->FocusIfShown(event->xany.window);
    } else if (event->type == DestroyNotify) {
        host->mFocusWhenShown.erase(event->xdestroywindow.window);
    }
    return 0;
}

namespace {

bool Viewable(::Window xid) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(fl_display, xid, &attributes) != 0 && attributes.map_state == IsViewable;
}

}  // namespace

void FltkHost::FocusWhenShown(Fl_Window& window) {
    if (gCurrentHost == nullptr || !window.shown()) return;
    gCurrentHost->mFocusWhenShown.insert(fl_xid(&window));
    gCurrentHost->FocusIfShown(fl_xid(&window));
}

void FltkHost::FocusIfShown(unsigned long xid) {
    if (mFocusWhenShown.count(xid) == 0 || !Viewable(xid)) return;
    mFocusWhenShown.erase(xid);
    XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
}

// FLTK hands keys only to the widget it knows to have the focus, which it
// learns from focus events; a key that comes while it knows none is offered to
// the menu bar as a shortcut, whose items are enabled as they were when the
// menu last opened, and a key-up is dropped. Without a window manager the X
// focus may sit on the root window (focus events then never come) and keys go
// to the window under the pointer, or another program sends them to a window
// of ours: such a window is taken as focused, as a focus event would have it
// (without raising it, as FLTK's own focus call would).
void FltkHost::GiveKeysAHome(unsigned long xid) {
    if (Fl::focus() != nullptr || Fl::grab() != nullptr || Fl::modal() != nullptr) return;
    if (FltkWindow* window = WindowOf(xid)) Fl::handle(FL_FOCUS, &window->NativeWindow());
}

FltkWindow* FltkHost::WindowOf(unsigned long xid) const {
    for (FltkWindow* window : mWindows)
        if (window->NativeWindow().shown() && fl_xid(&window->NativeWindow()) == xid) return window;
    return nullptr;
}

FltkHost::~FltkHost() {
    for (const auto& [id, timer] : mTimers) Fl::remove_timeout(&TimerFired, reinterpret_cast<void*>(uintptr_t{id}));
    Fl::remove_system_handler(&WatchEvents);
    if (gCurrentHost == this) gCurrentHost = nullptr;
}

std::unique_ptr<PP::HostWindow> FltkHost::NewWindow(PP::HostWindowClient& client, const PP::WindowSpec& spec) {
    return std::make_unique<FltkWindow>(*this, client, spec);
}

void FltkHost::ProcessEvents(double maxWaitSeconds) {
    if (maxWaitSeconds <= 0)
        Fl::check();
    else
        Fl::wait(maxWaitSeconds);
}

void FltkHost::WakeUp() { Fl::awake(); }

UInt32 FltkHost::AddTimer(double intervalSeconds, std::function<void()> callback) {
    const UInt32 id = mNextTimerID++;
    mTimers[id] = Timer{intervalSeconds, std::move(callback)};
    Fl::add_timeout(intervalSeconds, &TimerFired, reinterpret_cast<void*>(uintptr_t{id}));
    return id;
}

void FltkHost::RemoveTimer(UInt32 timerID) {
    mTimers.erase(timerID);
    Fl::remove_timeout(&TimerFired, reinterpret_cast<void*>(uintptr_t{timerID}));
}

void FltkHost::TimerFired(void* data) {
    FltkHost* host = gCurrentHost;
    const auto id = static_cast<UInt32>(reinterpret_cast<uintptr_t>(data));
    if (host == nullptr) return;
    auto found = host->mTimers.find(id);
    if (found == host->mTimers.end()) return;
    // Rescheduled first: the callback may remove its own timer.
    Fl::repeat_timeout(found->second.interval, &TimerFired, data);
    const std::function<void()> callback = found->second.callback;
    callback();
}

// The pointer and modifier state now, from the server: events still queued
// (or delivered to a dialog's window) do not make it stale.
unsigned PointerState(int* x = nullptr, int* y = nullptr) {
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask = 0;
    XQueryPointer(fl_display, RootWindow(fl_display, fl_screen), &root, &child, &rx, &ry, &wx, &wy, &mask);
    if (x) *x = rx;
    if (y) *y = ry;
    return mask;
}

bool FltkHost::MouseButtonDown() { return (PointerState() & (Button1Mask | Button2Mask | Button3Mask)) != 0; }

Point FltkHost::MouseLocation() {
    int x = 0, y = 0;
    PointerState(&x, &y);
    return Point{static_cast<SInt16>(y), static_cast<SInt16>(x)};
}

UInt16 FltkHost::Modifiers() {
    const unsigned mask = PointerState();
    UInt16 mods = 0;
    if (mask & ControlMask) mods |= cmdKey;
    if (mask & ShiftMask) mods |= shiftKey;
    if (mask & LockMask) mods |= alphaLock;
    if (mask & Mod1Mask) mods |= optionKey;
    return mods;
}

std::vector<Rect> FltkHost::Screens() {
    std::vector<Rect> screens;
    for (int n = 0; n < Fl::screen_count(); ++n) {
        int x, y, w, h;
        Fl::screen_xywh(x, y, w, h, n);
        screens.push_back(Rect{static_cast<SInt16>(y), static_cast<SInt16>(x), static_cast<SInt16>(y + h),
                               static_cast<SInt16>(x + w)});
    }
    return screens;
}

SInt16 FltkHost::TextWidth(std::string_view utf8, const TextStyle& style) {
    SetFltkFont(style);
    return static_cast<SInt16>(fl_width(utf8.data(), static_cast<int>(utf8.size())) + 0.5);
}

FontInfo FltkHost::GetFontInfo(const TextStyle& style) {
    SetFltkFont(style);
    const int descent = fl_descent();
    return FontInfo{static_cast<SInt16>(fl_height() - descent), static_cast<SInt16>(descent),
                    static_cast<SInt16>(fl_width("W")), 0};
}

void FltkHost::SetCursor(PP::CursorKind cursor) {
    if (cursor == mCursor) return;
    mCursor = cursor;
    Fl_Cursor shape = FL_CURSOR_DEFAULT;
    switch (cursor) {
    case PP::CursorKind::Arrow: shape = FL_CURSOR_DEFAULT; break;
    case PP::CursorKind::IBeam: shape = FL_CURSOR_INSERT; break;
    case PP::CursorKind::Cross: shape = FL_CURSOR_CROSS; break;
    case PP::CursorKind::Plus: shape = FL_CURSOR_CROSS; break;
    case PP::CursorKind::Watch: shape = FL_CURSOR_WAIT; break;
    case PP::CursorKind::Hand: shape = FL_CURSOR_HAND; break;
    }
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) w->cursor(shape);
}

void FltkHost::Beep(SInt16) { fl_beep(FL_BEEP_DEFAULT); }

void FltkHost::SetMenuClient(PP::MenuClient* client) {
    mMenuClient = client;
    MenusChanged();
}

void FltkHost::MenusChanged() {
    for (FltkWindow* window : mWindows) window->MenusChanged();
}

SInt16 FltkHost::PopupMenu(const PP::MenuSpec& menu, SInt16 currentItem, Point where) {
    return RunPopupMenu(menu, currentItem, where);
}

void FltkHost::RaiseLayersAbove(const FltkWindow* raised) {
    if (fl_display == nullptr) return;
    auto layer = [](FltkWindow* w) { return w->NativeWindow().modal() ? 0 : w->NativeWindow().non_modal() ? 1 : 2; };
    const int raisedLayer = layer(const_cast<FltkWindow*>(raised));
    if (raisedLayer == 0) return;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children, &count)) return;
    for (int wanted = raisedLayer - 1; wanted >= 0; --wanted) {
        for (unsigned i = 0; i < count; ++i) {  // bottom to top
            for (FltkWindow* w : mWindows) {
                Fl_Window& native = w->NativeWindow();
                if (layer(w) == wanted && native.shown() && native.visible() && fl_xid(&native) == children[i])
                    XRaiseWindow(fl_display, children[i]);
            }
        }
    }
    if (children != nullptr) XFree(children);
}

void FltkHost::RepaintExposed() {
    static bool repainting = false;  // a window drawn at once from inside a repaint
    if (fl_display == nullptr || repainting) return;
    repainting = true;
    XSync(fl_display, False);  // what our own requests have exposed is queued now
    auto isExposure = [](Display*, XEvent* e, XPointer) -> Bool {
        return e->type == Expose || e->type == GraphicsExpose || e->type == MapNotify;
    };
    XEvent event;
    while (XCheckIfEvent(fl_display, &event, isExposure, nullptr)) fl_handle(event);
    Fl::flush();
    repainting = false;
}

std::unique_ptr<PP::Host> NewFltkHost() {
    const char* name = std::getenv("DISPLAY");
    Display* held = ConnectToDisplay(name != nullptr ? name : "");
    if (held == nullptr) return nullptr;
    // Held until FLTK has its own connection: a server that resets when its
    // last client leaves would otherwise refuse FLTK's, which ends the program.
    auto host = std::make_unique<FltkHost>();
    XCloseDisplay(held);
    return host;
}

bool InstallFltkHostIfDisplay() {
    static std::unique_ptr<PP::Host> installed;
    if (installed) return true;
    installed = NewFltkHost();
    if (!installed) return false;
    PP::SetHost(installed.get());
    return true;
}

}  // namespace fltkhost
