// A private X server for the FLTK tests: each test program starts its own
// Xvfb on a free display number, installs the FLTK host on it, and stops the
// server at the end. Helpers drive it with real X input (xdotool) and capture
// the screen to PNG (xwd and ImageMagick's convert).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/powerplant/Events.h"
#include "platform/powerplant/Host.h"

namespace xvfb {

// True when the server and the host are up (the environment failed otherwise).
bool Ready();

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
bool WaitForEvent(UInt16 mask, EventRecord* event, double seconds = 3.0);

// Pumps the host for a while (lets drawing and input settle).
void Pump(double seconds);

// Runs the host, the event dispatcher and deferred deletions until `done`
// answers true or `seconds` pass; false on the timeout.
bool RunUntil(const std::function<bool()>& done, double seconds = 3.0);

// An RGB picture decoded from a PNG file.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // 3 bytes per pixel, rows top to bottom
    bool Load(const std::string& path);
    RGBColor At(int x, int y) const;
    // How many pixels of a rectangle are within `tolerance` of a colour.
    int Count(const Rect& r, RGBColor color, int tolerance = 24) const;
};

}  // namespace xvfb
