// What a plug-in editor meets on a desktop, for the editors' X tests: a plain
// X window of another connection standing in for a host's plug-in window,
// a window manager running on the test's X server (or none), and a count of
// the X errors the process meets.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

#include "platform/powerplant/QDTypes.h"
#include "tests/support/WindowManager.h"  // the window managers the editors meet

namespace desktop {

// A host's window: a top-level window of a connection of its own, asked for
// at a place and size (which a window manager honours), mapped and shown.
class PlainHostWindow {
public:
    PlainHostWindow(int left, int top, int width, int height);
    ~PlainHostWindow();  // destroys the window when still there
    PlainHostWindow(const PlainHostWindow&) = delete;
    PlainHostWindow& operator=(const PlainHostWindow&) = delete;

    unsigned long Id() const { return mWindow; }
    void* AsParent() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(mWindow)); }
    bool Viewable();                // mapped with every ancestor
    Point ScreenOrigin();           // where its corner lies on the screen
    void Destroy();                 // as a host closing its plug-in window does
    void Hide();                    // as a host hiding its plug-in window (editor still open) does

private:
    void* mDisplay = nullptr;  // Display*
    unsigned long mWindow = 0;
};

// What X says of another window, asked on a connection of its own.
struct WindowFacts {
    bool exists = false;
    bool viewable = false;
    unsigned long parent = 0;
    int x = 0, y = 0, width = 0, height = 0;  // in its parent
    Point screen{};                            // its corner on the screen
};
WindowFacts FactsOf(unsigned long window);
// The first child of a window, 0 when it has none (or is gone).
unsigned long FirstChildOf(unsigned long window);
// Whether `window` lies inside `ancestor`, at any depth.
bool IsDescendantOf(unsigned long window, unsigned long ancestor);
// Every window of the screen, the root's descendants at any depth.
std::vector<unsigned long> AllWindows();

// Counts the X errors that reach the process's handler (FLTK's would print
// them) while it lives.
class StXErrorCount {
public:
    StXErrorCount();
    ~StXErrorCount();
    StXErrorCount(const StXErrorCount&) = delete;
    StXErrorCount& operator=(const StXErrorCount&) = delete;
    int Count() const;  // after a round trip, so that errors of requests made so far are in
};

// The process's open descriptors.
int OpenDescriptors();

}  // namespace desktop
