/*
 * Starts a window manager as a child process and checks that it manages windows by watching a
 * probe window get a frame; "none" starts nothing. The helpers answer questions about windows on
 * the current display: the managed client under a frame, whether it is viewable, whether it holds
 * the focus, and its title. Each question opens a short-lived connection of its own. WaitFor polls
 * every 20 ms for up to 30 seconds.
 */
#include "tests/support/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/ChildProcesses.h"

namespace desktop {
namespace {

// Long enough for a window manager's start on a machine loaded far beyond its cores.
constexpr double kDeadline = 30.0;

// A connection of its own to the display DISPLAY names now (each scenario
// of a program may have a server of its own), for as long as a question takes.
class StObserver {
public:
    // DISPLAY is read at construction, and the connection may be null; every caller checks for
    // that.
    StObserver() : mDisplay(XOpenDisplay(std::getenv("DISPLAY"))) {}
    ~StObserver() {
        if (mDisplay != nullptr) XCloseDisplay(mDisplay);
    }
    // A copy would close the same connection twice.
    StObserver(const StObserver&) = delete;
    StObserver& operator=(const StObserver&) = delete;
    Display* operator*() const { return mDisplay; }

private:
    Display* mDisplay;
};

// The condition is checked at least once, so one that already holds returns true without sleeping.
bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDeadline);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

::Window ParentOf(Display* display, ::Window window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // A failed query gives 0. HasFocusWithin treats that as the end of its walk.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    return parent;
}

// Whether a window manager manages new windows: a window mapped on the
// screen is put into a frame of the manager's.
bool ManagesNewWindows(const std::function<bool()>& stillRuns) {
    const StObserver observer;
    Display* display = *observer;
    if (display == nullptr) return false;
    const ::Window root = DefaultRootWindow(display);
    const ::Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    // The wait ends early when the manager exits. The final stillRuns makes such an exit count as
    // not managing, even if the probe had already been reparented.
    const bool framed = WaitFor([&] { return ParentOf(display, probe) != root || !stillRuns(); }) && stillRuns();
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed;
}

std::string Property(Display* display, ::Window window, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // At most 1024 32-bit units (4096 bytes) are read, so longer text is cut. Only 8-bit data of
    // the asked type is kept; anything else gives an empty string.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && actual == type && format == 8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr) XFree(data);
    return text;
}

}  // namespace

WindowManager::WindowManager(const std::string& name) {
    if (name == "none") return;
    std::vector<std::string> argv{name};
    if (name == "twm") {
        // Placed where the program asks, not by the user's click.
        mConfigFolder = std::filesystem::temp_directory_path() / ("dorvu-twm-" + std::to_string(getpid()));
        std::filesystem::create_directories(mConfigFolder);
        std::ofstream(mConfigFolder + "/twmrc") << "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\n";
        argv.insert(argv.end(), {"-f", mConfigFolder + "/twmrc"});
    } else if (name == "openbox") {
        argv.push_back("--sm-disable");
    }
    child::StartOptions options;
    options.outputFile = "/dev/null";
    mPid = child::Start(argv, options);
    // This is true only when the start succeeded and the probe was framed while the manager still
    // ran.
    mRunning = mPid > 0 && ManagesNewWindows([&] { return child::StillRuns(mPid); });
}

WindowManager::~WindowManager() {
    // Stop sends SIGTERM and waits up to 10 seconds, then kills.
    if (mPid > 0) child::Stop(mPid, 10);  // its windows go with its connection
    if (!mConfigFolder.empty()) std::filesystem::remove_all(mConfigFolder);
}

namespace {

::Window FocusOn(Display* display) {
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    return focused;
}

}  // namespace

// This is a breadth-first search: children are appended to below while it is walked. The first
// window carrying WM_STATE is returned; a type of 0 means the property is absent. For a frame,
// this is the client inside it; top itself is returned when none is found.
unsigned long ManagedWindowIn(Display* display, unsigned long top) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    std::vector<::Window> below{top};
    for (std::size_t i = 0; i < below.size(); ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool managed = XGetWindowProperty(display, below[i], wmState, 0, 2, False, AnyPropertyType, &type,
                                                &format, &count, &after, &data) == Success &&
                             type != 0;
        if (data != nullptr) XFree(data);
        if (managed) return below[i];
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        // A window whose query fails, such as one just destroyed, is skipped along with its
        // subtree.
        if (XQueryTree(display, below[i], &root, &parent, &children, &n) == 0) continue;
        below.insert(below.end(), children, children + n);
        if (children != nullptr) XFree(children);
    }
    return top;
}

bool WaitUntilViewable(unsigned long window) {
    const StObserver observer;
    Display* display = *observer;
    return display != nullptr && WaitFor([&] {
               XWindowAttributes attributes{};
               return XGetWindowAttributes(display, window, &attributes) != 0 &&
                      attributes.map_state == IsViewable;
           });
}

bool HasFocusWithin(unsigned long window) {
    const StObserver observer;
    Display* display = *observer;
    if (display == nullptr) return false;
    // The walk goes from the focus window up through its parents. It stops at None (0), at
    // PointerRoot, or above the root, whose parent is 0.
    for (::Window w = FocusOn(display); w > PointerRoot; w = ParentOf(display, w))
        if (w == window) return true;
    return false;
}

std::string TitleOf(unsigned long window) {
    const StObserver observer;
    Display* display = *observer;
    if (display == nullptr) return "";
    const std::string name = Property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    // WM_NAME is used when _NET_WM_NAME is absent, empty or not UTF8_STRING.
    return name.empty() ? Property(display, window, "WM_NAME", XA_STRING) : name;
}

}  // namespace desktop
