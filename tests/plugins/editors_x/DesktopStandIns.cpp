/*
 * Gives the X tests a second view of the server. A lazily opened observer connection answers what
 * another program would see of a window: whether it exists, its map state, parent, place,
 * descendants, and the whole window tree. PlainHostWindow opens a connection of its own to act as
 * a host's top-level window. Queries that may hit a window that is gone run under StQuietErrors,
 * which installs a handler that records failure and syncs, so errors are in before an answer is
 * read. StXErrorCount counts the errors that arrive through the same process-wide handler while it
 * lives.
 */
#include "tests/plugins/editors_x/DesktopStandIns.h"

#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <dirent.h>

#include <cstdlib>

#include "tests/platform/fltk/XvfbSession.h"

namespace desktop {
namespace {

// The connection on which the tests ask X about windows, as another program would.
Display* Observer() {
    // Opened on the first call and kept for the process. It is null when no server can be reached,
    // and every caller then returns its empty answer.
    static Display* display = XOpenDisplay(std::getenv("DISPLAY"));
    return display;
}

// Globals, because an Xlib error handler is a plain function with no user data. CountError and
// StXErrorCount share them.
int gErrors = 0;
XErrorHandler gCountingOld = nullptr;

// Xlib ignores the handler's return value; only the count matters.
int CountError(Display*, XErrorEvent*) {
    ++gErrors;
    return 0;
}

// Requests whose failure is an answer (the window is gone, the screen is managed).
class StQuietErrors {
public:
    // The sync comes first, so errors of earlier requests go to the old handler and are not taken
    // as this scope's failure.
    explicit StQuietErrors(Display* display) : mDisplay(display) {
        XSync(mDisplay, False);
        sFailed = false;
        mOld = XSetErrorHandler(&Failed);
    }
    // The sync comes before the handler is restored, so errors of this scope's requests still
    // reach Failed.
    ~StQuietErrors() {
        XSync(mDisplay, False);
        XSetErrorHandler(mOld);
    }
    StQuietErrors(const StQuietErrors&) = delete;
    StQuietErrors& operator=(const StQuietErrors&) = delete;
    // Xlib reports errors asynchronously. The round trip makes the server answer everything sent
    // so far, so sFailed covers the requests just made.
    bool AnyFailed() {
        XSync(mDisplay, False);
        return sFailed;
    }

private:
    static int Failed(Display*, XErrorEvent*) {
        sFailed = true;
        return 0;
    }
    // Static so that the static handler can reach it; each constructor resets it.
    static inline bool sFailed = false;
    Display* mDisplay;
    XErrorHandler mOld;
};

}  // namespace

PlainHostWindow::PlainHostWindow(int left, int top, int width, int height) {
    // A connection of its own, so the window belongs to a different client than FLTK's. When it is
    // null, mWindow stays 0 and every method returns early.
    Display* display = XOpenDisplay(std::getenv("DISPLAY"));
    mDisplay = display;
    if (display == nullptr) return;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.event_mask = StructureNotifyMask;
    mWindow = XCreateWindow(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWEventMask, &attributes);
    XSizeHints hints{};
    // The US flags ask a window manager to keep the requested place and size.
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = left;
    hints.y = top;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display, mWindow, &hints);
    XStoreName(display, mWindow, "Plug-in host");
    XMapWindow(display, mWindow);
    // After this sync the window exists on the server before any other connection looks for it.
    XSync(display, False);
}

PlainHostWindow::~PlainHostWindow() {
    auto* display = static_cast<Display*>(mDisplay);
    if (display == nullptr) return;
    // Does nothing if the window was already destroyed.
    Destroy();
    XCloseDisplay(display);
}

// Answered through the observer connection, so it reflects what another program sees. A destroyed
// window reads as not viewable.
bool PlainHostWindow::Viewable() { return FactsOf(mWindow).viewable; }

Point PlainHostWindow::ScreenOrigin() { return FactsOf(mWindow).screen; }

void PlainHostWindow::Hide() {
    auto* display = static_cast<Display*>(mDisplay);
    if (display == nullptr || mWindow == 0) return;
    // The window is only unmapped, so mWindow stays valid and FactsOf still finds it.
    XUnmapWindow(display, mWindow);
    XSync(display, False);
}

void PlainHostWindow::Destroy() {
    auto* display = static_cast<Display*>(mDisplay);
    if (display == nullptr || mWindow == 0) return;
    XDestroyWindow(display, mWindow);
    XSync(display, False);
    // Zeroed so that later Destroy and destructor calls skip it.
    mWindow = 0;
}

WindowFacts FactsOf(unsigned long window) {
    WindowFacts facts;
    Display* display = Observer();
    // Every step below returns the default facts, with exists false, on any failure, so partial
    // information is never returned.
    if (display == nullptr || window == 0) return facts;
    StQuietErrors quiet(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || quiet.AnyFailed()) return facts;
    ::Window root = 0, parent = 0, *children = nullptr, child = 0;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0 || quiet.AnyFailed()) return facts;
    if (children != nullptr) XFree(children);
    int sx = 0, sy = 0;
    // Translating (0,0) to the root gives the corner's place on the screen through every ancestor,
    // including any frame a window manager adds.
    XTranslateCoordinates(display, window, root, 0, 0, &sx, &sy, &child);
    if (quiet.AnyFailed()) return facts;
    facts.exists = true;
    facts.viewable = attributes.map_state == IsViewable;
    facts.parent = parent;
    facts.x = attributes.x;
    facts.y = attributes.y;
    facts.width = attributes.width;
    facts.height = attributes.height;
    // Point is {v, h}, so y comes first.
    facts.screen = Point{static_cast<SInt16>(sy), static_cast<SInt16>(sx)};
    return facts;
}

unsigned long FirstChildOf(unsigned long window) {
    Display* display = Observer();
    if (display == nullptr || window == 0) return 0;
    StQuietErrors quiet(display);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0 || quiet.AnyFailed()) return 0;
    // XQueryTree lists children in stacking order, bottom-most first, so this is the lowest child.
    const unsigned long first = count > 0 ? children[0] : 0;
    if (children != nullptr) XFree(children);
    return first;
}

bool IsDescendantOf(unsigned long window, unsigned long ancestor) {
    // Climbs one parent at a time until the root, whose parent is 0, or a window that is gone. For
    // example, window → frame → root tests frame, then root.
    for (WindowFacts facts = FactsOf(window); facts.exists && facts.parent != 0; facts = FactsOf(facts.parent))
        if (facts.parent == ancestor) return true;
    return false;
}

std::vector<unsigned long> AllWindows() {
    std::vector<unsigned long> all;
    Display* display = Observer();
    if (display == nullptr) return all;
    StQuietErrors quiet(display);
    // A depth-first walk with a stack. The root itself is not added, only its descendants.
    std::vector<unsigned long> pending{DefaultRootWindow(display)};
    while (!pending.empty()) {
        const unsigned long window = pending.back();
        pending.pop_back();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // A window that vanished during the walk fails its query and is skipped; the error is
        // absorbed by quiet.
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) continue;
        for (unsigned i = 0; i < count; ++i) {
            all.push_back(children[i]);
            pending.push_back(children[i]);
        }
        if (children != nullptr) XFree(children);
    }
    return all;
}

// Works on FLTK's connection, and the sync first keeps earlier errors out of the count. The
// handler is process-wide, so errors from any connection are counted, except while a StQuietErrors
// scope has its own handler installed.
StXErrorCount::StXErrorCount() {
    XSync(fl_display, False);
    gErrors = 0;
    gCountingOld = XSetErrorHandler(&CountError);
}

StXErrorCount::~StXErrorCount() {
    XSync(fl_display, False);
    XSetErrorHandler(gCountingOld);
}

int StXErrorCount::Count() const {
    // Only FLTK's connection is synced, so errors pending on other connections may not be counted
    // yet.
    XSync(fl_display, False);
    return gErrors;
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder) != nullptr) ++count;
        closedir(folder);
    }
    // With only stdin, stdout and stderr open, the folder lists 6 entries and the result is 3.
    return count - 3;  // ".", ".." and the folder's own descriptor
}

}  // namespace desktop
