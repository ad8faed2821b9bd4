// A window manager on the test's X server (the display DISPLAY names), for
// the X tests that must hold on a desktop as well as on a bare server, and
// what X says of the focus and the names of windows, asked on a connection
// of its own as another program would.
#pragma once

#include <sys/types.h>

#include <string>

struct _XDisplay;

namespace desktop {

// "none", "openbox" or "twm". It runs from the constructor (which waits until
// it manages new windows) to the destructor (which waits until it has let go
// of the screen).
class WindowManager {
public:
    explicit WindowManager(const std::string& name);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Running() const { return mRunning; }  // false also for "none"

private:
    pid_t mPid = -1;
    bool mRunning = false;
    std::string mConfigFolder;
};

// The window a window manager manages inside the frame `top` (a child of
// the root): the one that carries WM_STATE below it; `top` itself when it is
// no frame (no window manager runs, or the window is not managed).
unsigned long ManagedWindowIn(_XDisplay* display, unsigned long top);

// Waits until a window is viewable (under a window manager its frame is
// mapped too), without handling any event of the calling program.
bool WaitUntilViewable(unsigned long window);
// Whether the focus lies in `window` or one of its descendants.
bool HasFocusWithin(unsigned long window);
// The name a window manager shows in the window's title bar: _NET_WM_NAME,
// or else WM_NAME.
std::string TitleOf(unsigned long window);

}  // namespace desktop
