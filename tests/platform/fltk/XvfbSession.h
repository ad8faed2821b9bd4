// A private X server for the FLTK tests: each test program starts its own
// Xvfb on a free display number, installs the FLTK host on it, and stops the
// server at the end. Helpers drive it with real X input (xdotool) and capture
// the screen to PNG (xwd and ImageMagick's convert).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/powerplant/Events.h"
#include "platform/powerplant/Host.h"

class Fl_Window;
class LWindow;

namespace xvfb {

// Seconds a wait on the X server may take before it counts as failed: long
// enough for a sanitizer build on a machine loaded far beyond its cores.
constexpr double kDeadline = 15.0;

// True when the server and the host are up (the environment failed otherwise).
bool Ready();

// Whether a window manager manages the windows (the program's run on a desktop).
bool OnADesktop();

// An Xvfb of its own on a free display number (-displayfd picks it), with
// further options; stopped with this object.
class Server {
public:
    explicit Server(const std::vector<std::string>& options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    const std::string& Display() const { return mDisplay; }  // ":N"; empty when it did not start

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

// Runs a program with arguments and waits for it; its exit status.
int Run(const std::vector<std::string>& argv);

// xdotool with the given arguments, on the test display.
void Xdotool(const std::vector<std::string>& args);

// The same while the host keeps handling events (for input that must be read
// while xdotool still holds a temporary keyboard mapping).
void XdotoolPumping(const std::vector<std::string>& args);

// Gives the keyboard focus to the top-level X window of an FLTK window.
void FocusNativeWindow(unsigned long xid);

// Captures a global rectangle of the screen to a PNG file; true on success.
bool CaptureToPng(const Rect& global, const std::string& path);

// Where the CI keeps the pictures: <build>/artifacts/<name>.
std::string ArtifactPath(const std::string& name);

// Pumps the host until an event of `mask` arrives or `seconds` pass.
bool WaitForEvent(UInt16 mask, EventRecord* event, double seconds = kDeadline);

// Runs the host, the event dispatcher and deferred deletions until `done`
// answers true or `seconds` pass; false on the timeout.
bool RunUntil(const std::function<bool()>& done, double seconds = kDeadline);

// Runs the host only (the events it posts stay in the queue) until `done`
// answers true or `seconds` pass; false on the timeout.
bool PumpUntil(const std::function<bool()>& done, double seconds = kDeadline);

// The FLTK window behind a framework window.
Fl_Window& NativeOf(LWindow& window);

// Whether an FLTK window is mapped, exposed and drawn (nothing waits to be drawn).
bool Drawn(Fl_Window& window);

// Runs the host until the window is drawn and the X server has done the
// drawing; false when that takes longer than `seconds`.
bool WaitUntilDrawn(Fl_Window& window, double seconds = kDeadline);

// The top-level X windows of the screen, bottom to top (under a window
// manager, the windows inside its frames).
std::vector<unsigned long> StackingOrder();

// Where an X window's top left corner lies on the screen.
Point ScreenPosition(unsigned long xid);

// The first child window of an X window, 0 when it has none.
unsigned long ChildWindowOf(unsigned long xid);

// Runs the host until it has handled an event with the pointer at a global
// point (the last of a series of moves has arrived).
bool WaitForPointerAt(Point global, double seconds = kDeadline);

// Acts inside the modal loop (a dialog, an alert, a pop-up menu) that the
// code under test enters next: once its window is up and drawn, `act` runs
// from inside the loop with that window. A watchdog fails the test and closes
// the windows that came up after the script was made when the loop still
// runs `seconds` after that (the act did not end it, or no window came).
class ModalScript {
public:
    explicit ModalScript(std::function<void(Fl_Window&)> act, double seconds = kDeadline);
    ~ModalScript();  // fails the test when the act never ran
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

private:
    static void Tick(void* self);
    void Check();

    std::function<void(Fl_Window&)> mAct;
    double mDeadline;
    std::vector<Fl_Window*> mShownBefore;
    bool mRan = false;
    bool mClosed = false;
};

// An RGB picture decoded from a PNG file.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // 3 bytes per pixel, rows top to bottom
    bool Load(const std::string& path);
    RGBColor At(int x, int y) const;
    // How many pixels of a rectangle are within `tolerance` of a colour.
    int Count(const Rect& r, RGBColor color, int tolerance = 24) const;
};

// Captures a rectangle of the screen into `picture` (kept at `path`) until
// `shows` answers true of it, for drawing this program cannot watch (a
// plug-in's own toolkit, another process); false when it never does.
bool CaptureWhen(const Rect& global, const std::string& path, Picture& picture,
                 const std::function<bool(const Picture&)>& shows, double seconds = kDeadline);

}  // namespace xvfb
