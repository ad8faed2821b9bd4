#include "tests/e2e/support/Screen.h"

#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/ChildProcesses.h"
#include "tests/support/WindowManager.h"

namespace e2e {
namespace {

constexpr const char* kScreenSize = "1280x1024x24";
constexpr double kToolSeconds = 30.0;  // one xdotool call

// Windows come and go while we look at them: an error about one that has
// just gone is no error of the test's.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

std::string NameOf(Display* display, Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && type == utf8) {
        name.assign(reinterpret_cast<char*>(data), count);
    } else {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
            name = plain;
            XFree(plain);
        }
    }
    if (data != nullptr) XFree(data);
    return name;
}

int ChannelOf(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
    return static_cast<int>(value * 255 / top);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int Picture::Differences(const Picture& other) const {
    if (w != other.w || h != other.h) return w * h;
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != other.rgb[i] || rgb[i + 1] != other.rgb[i + 1] || rgb[i + 2] != other.rgb[i + 2]) ++count;
    return count;
}

bool Picture::SavePpm(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

Screen::Screen() {
    int fds[2];
    if (pipe(fds) != 0) return;
    child::StartOptions options;
    options.passFd = fds[1];
    mServer = child::Start({"Xvfb", "-displayfd", "3", "-screen", "0", kScreenSize, "-nolisten", "tcp", "-noreset"}, options);
    close(fds[1]);
    std::string number;
    char c;
    // Xvfb writes the number of the display it took once it is ready for clients.
    while (mServer > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    XSetErrorHandler(&IgnoreXErrors);
    mDisplay = XOpenDisplay(display.c_str());
    // A key xdotool holds down longer than the repeat delay (it may wait for
    // the processor that long on a busy machine) would come again, and the
    // repeat would go to whatever window has the focus by then.
    if (mDisplay != nullptr) {
        XAutoRepeatOff(mDisplay);
        XSync(mDisplay, False);
    }
}

Screen::~Screen() {
    if (mDisplay != nullptr) XCloseDisplay(mDisplay);
    if (mServer > 0) child::Stop(mServer, 10);
}

std::vector<Shown> Screen::Windows() const {
    std::vector<Shown> shown;
    if (mDisplay == nullptr) return shown;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count) == 0) return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(mDisplay, children[i], &a) == 0 || a.map_state != IsViewable) continue;
        const Window client = desktop::ManagedWindowIn(mDisplay, children[i]);
        Window child = 0;
        if (client != children[i] && (XGetWindowAttributes(mDisplay, client, &a) == 0 ||
                                      !XTranslateCoordinates(mDisplay, client, root, 0, 0, &a.x, &a.y, &child)))
            continue;
        if (a.map_state != IsViewable) continue;
        shown.push_back(Shown{client, NameOf(mDisplay, client), Box{a.x, a.y, a.width, a.height}});
    }
    if (children != nullptr) XFree(children);
    return shown;
}

std::optional<Shown> Screen::Find(const std::string& name) const {
    for (const Shown& w : Windows())
        if (w.name == name) return w;
    return std::nullopt;
}

std::optional<Shown> Screen::WaitForWindow(const std::string& name, double seconds) const {
    std::optional<Shown> found;
    if (!WaitUntil([&] { return (found = Find(name)).has_value(); }, seconds))
        ADD_FAILURE() << "no window \"" << name << "\" came up";
    return found;
}

bool Screen::WaitForNoWindow(const std::string& name, double seconds) const {
    return WaitUntil([&] { return !Find(name).has_value(); }, seconds);
}

std::optional<Shown> Screen::WaitForNew(const std::string& name, const std::vector<Shown>& before,
                                        double seconds) const {
    std::optional<Shown> found;
    WaitUntil(
        [&] {
            for (const Shown& w : Windows()) {
                const bool old = std::any_of(before.begin(), before.end(), [&](const Shown& b) { return b.id == w.id; });
                if (!old && w.name == name) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        seconds);
    return found;
}

bool Screen::IsUp(unsigned long id) const {
    const std::vector<Shown> all = Windows();
    return std::any_of(all.begin(), all.end(), [&](const Shown& w) { return w.id == id; });
}

Picture Screen::Capture(const Box& box) const {
    Picture picture;
    if (mDisplay == nullptr || box.w <= 0 || box.h <= 0) return picture;
    XSync(mDisplay, False);
    XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), box.x, box.y, static_cast<unsigned>(box.w),
                              static_cast<unsigned>(box.h), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.w = box.w;
    picture.h = box.h;
    picture.rgb.reserve(static_cast<std::size_t>(box.w) * box.h * 3);
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            picture.rgb.push_back(static_cast<std::uint8_t>(ChannelOf(p, image->red_mask)));
            picture.rgb.push_back(static_cast<std::uint8_t>(ChannelOf(p, image->green_mask)));
            picture.rgb.push_back(static_cast<std::uint8_t>(ChannelOf(p, image->blue_mask)));
        }
    XDestroyImage(image);
    return picture;
}

bool Picture::Drawn() const {
    for (std::size_t i = 3; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) return true;
    return false;
}

// A window that is mapped but not drawn yet (on a busy machine the
// application may take seconds to draw it) shows the same empty picture
// twice: that is not taken for the settled drawing.
Picture Screen::Settled(const Box& box) const {
    Picture last = Capture(box), now;
    WaitUntil([&] {
        now = Capture(box);
        const bool same = now == last && now.Drawn();
        last = now;
        return same;
    });
    return last;
}

// Pointer moves go without xdotool's --sync, which waits for the pointer to
// arrive and so waits long when it is there already: the X server takes the
// moves and the clicks in the order they are sent.
void Screen::Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(child::Run(argv, kToolSeconds), 0) << "xdotool " << args.front() << " failed";
}

void Screen::Focus(const Shown& window) const {
    if (mDisplay == nullptr) return;
    XSetInputFocus(mDisplay, window.id, RevertToPointerRoot, CurrentTime);
    XSync(mDisplay, False);
}

void Screen::Click(int x, int y, int count) const {
    Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", std::to_string(count),
             "--delay", "80", "1"});
}

void Screen::ClickIn(const Shown& window, int x, int y) const {
    Focus(window);
    Click(x, y);
}

void Screen::ButtonDown(int x, int y) const {
    Xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
}

void Screen::ButtonUp() const { Xdotool({"mouseup", "1"}); }

void Screen::Drag(int x, int y, int dx, int dy) const {
    constexpr int kSteps = 6;  // a hand moves through the pixels between, not in one jump
    std::vector<std::string> args{"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"};
    for (int i = 1; i <= kSteps; ++i) {
        for (const std::string& a : {std::string("mousemove"),
                                     std::to_string(x + dx * i / kSteps), std::to_string(y + dy * i / kSteps)})
            args.push_back(a);
    }
    args.push_back("mouseup");
    args.push_back("1");
    Xdotool(args);
}

void Screen::Wheel(int x, int y, int notches) const {
    if (notches == 0) return;
    // X reports the wheel as buttons: 4 turns up, 5 down.
    Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", std::to_string(std::abs(notches)),
             "--delay", "20", notches > 0 ? "5" : "4"});
}

void Screen::Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdotool(args);
}

void Screen::Type(const std::string& text) const { Xdotool({"type", "--delay", "30", text}); }

}  // namespace e2e
