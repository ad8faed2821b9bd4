// The private X server of an end-to-end scenario and the user's hands on it:
// Xvfb on a free display, looked at through Xlib (which windows are up,
// where, what they show) and driven only through real X input (xdotool:
// pointer moves, clicks, drags, keys, typing).
//
// Windows are found by their names (under a window manager, the window it
// framed); a menu is a window without a name that came up.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace e2e {

// Seconds any awaited state may take: an application start, a window, a
// sound, on a machine loaded far beyond its cores.
constexpr double kDeadline = 40.0;

// Polls `done` until it answers true or `seconds` pass; true when it did.
bool WaitUntil(const std::function<bool()>& done, double seconds = kDeadline);

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int CenterX() const { return x + w / 2; }
    int CenterY() const { return y + h / 2; }
    Box Offset(int dx, int dy) const { return Box{x + dx, y + dy, w, h}; }
};

// A top-level window on the screen.
struct Shown {
    unsigned long id = 0;
    std::string name;
    Box box;
};

// An RGB picture of part of the screen.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    bool operator==(const Picture& other) const { return w == other.w && h == other.h && rgb == other.rgb; }
    // Pixels that differ from another picture of the same size (all of them when the sizes differ).
    int Differences(const Picture& other) const;
    bool SavePpm(const std::string& path) const;
    // Whether more than one colour shows: a window's part that is drawn (a
    // window mapped but not yet drawn shows its background alone).
    bool Drawn() const;
};

class Screen {
public:
    Screen();  // starts Xvfb; DISPLAY names it for this process and the programs it starts
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool Up() const { return mDisplay != nullptr; }

    // The windows that are up, in stacking order (bottom first).
    std::vector<Shown> Windows() const;
    std::optional<Shown> Find(const std::string& name) const;
    // Waits for a window of that name (a test failure when none comes).
    std::optional<Shown> WaitForWindow(const std::string& name, double seconds = kDeadline) const;
    // Waits until no window of that name is up.
    bool WaitForNoWindow(const std::string& name, double seconds = kDeadline) const;
    // Waits for a window of that name (empty: without a name) among those that are not in `before`.
    std::optional<Shown> WaitForNew(const std::string& name, const std::vector<Shown>& before,
                                    double seconds = kDeadline) const;
    bool IsUp(unsigned long id) const;

    Picture Capture(const Box& box) const;
    // Waits until a part of the screen is drawn and shows the same picture
    // twice running (the drawing has settled); that picture.
    Picture Settled(const Box& box) const;

    // The keyboard focus to a window, as a window manager gives it when the
    // user turns to the window to type (on a bare server nobody does).
    void Focus(const Shown& window) const;

    // The user's hands (xdotool on this display).
    void Click(int x, int y, int count = 1) const;
    // A click into a window as a click-to-focus window manager delivers it:
    // the window has the focus (and so is active) before the press arrives.
    void ClickIn(const Shown& window, int x, int y) const;
    void ButtonDown(int x, int y) const;
    void ButtonUp() const;
    // Presses at (x, y), moves by (dx, dy) in small steps, releases.
    void Drag(int x, int y, int dx, int dy) const;
    // Turns the mouse wheel at (x, y) by whole notches, down when positive.
    void Wheel(int x, int y, int notches) const;
    void Keys(const std::vector<std::string>& keys) const;  // e.g. {"ctrl+s"}, {"Return"}
    void Type(const std::string& text) const;

private:
    void Xdotool(const std::vector<std::string>& args) const;

    int mServer = -1;
    struct _XDisplay* mDisplay = nullptr;
};

}  // namespace e2e
