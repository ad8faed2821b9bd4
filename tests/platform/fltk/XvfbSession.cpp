#include "tests/platform/fltk/XvfbSession.h"

#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_PNG_Image.H>
#define FL_INTERNALS  // Fl_X: whether a window still waits for its first expose
#include <FL/x.H>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/host/fltk/FltkHost.h"
#include "platform/host/fltk/FltkWindow.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/UDeferred.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/WindowManager.h"

namespace xvfb {
namespace {

bool gReady = false;

// One tool run (xdotool, xwd, convert) may take this long on a busy machine.
constexpr double kToolSeconds = 60.0;

// The test program's server, which the FLTK host of this process uses. It
// never resets: a client that leaves while no other is connected would
// otherwise make the next one wait for the reset.
class XvfbEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        mServer = std::make_unique<Server>(std::vector<std::string>{"-screen", "0", "1024x768x24", "-noreset"});
        if (mServer->Display().empty()) return;
        setenv("DISPLAY", mServer->Display().c_str(), 1);
        gReady = fltkhost::InstallFltkHostIfDisplay();
        // The run on a desktop: a window manager manages the windows.
        if (gReady && OnADesktop()) {
            mWindowManager = std::make_unique<desktop::WindowManager>(std::getenv("DORVU_TEST_WINDOW_MANAGER"));
            gReady = mWindowManager->Running();
        }
    }

    // FLTK's display stays open, as it does in the application and in a
    // host: images the program keeps for the whole run free their pixmaps on
    // it when the process exits. The server goes with this process.
    void TearDown() override {}

private:
    std::unique_ptr<Server> mServer;
    std::unique_ptr<desktop::WindowManager> mWindowManager;
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace

Server::Server(const std::vector<std::string>& options) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    child::StartOptions start;
    start.passFd = fds[1];
    mPid = child::Start(argv, start);  // the server goes with this process, even when a test crashes it
    close(fds[1]);
    if (mPid < 0) {
        close(fds[0]);
        return;
    }
    // Written once the server takes clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) mDisplay = ":" + number;
}

Server::~Server() {
    if (mPid > 0) child::Stop(mPid, 10);
}

bool Ready() { return gReady; }

bool OnADesktop() {
    const char* manager = std::getenv("DORVU_TEST_WINDOW_MANAGER");
    return manager != nullptr && *manager != '\0';
}

int Run(const std::vector<std::string>& argv) { return child::Run(argv, kToolSeconds); }

void Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(Run(argv), 0) << "xdotool failed";
}

void XdotoolPumping(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = child::Start(argv);
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kToolSeconds);
    bool running;
    while ((running = child::StillRuns(pid, &status)) && std::chrono::steady_clock::now() < end)
        PP::GetHost().ProcessEvents(0.005);
    if (running) status = child::WaitForEnd(pid, 0);  // overran: killed
    EXPECT_EQ(status, 0) << "xdotool failed";
}

void FocusNativeWindow(unsigned long xid) {
    XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
    XSync(fl_display, False);
}

bool CaptureToPng(const Rect& global, const std::string& path) {
    XSync(fl_display, False);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string geometry = std::to_string(global.right - global.left) + "x" +
                                 std::to_string(global.bottom - global.top) + "+" + std::to_string(global.left) +
                                 "+" + std::to_string(global.top);
    const std::string xwdFile = path + ".xwd";
    if (Run({"xwd", "-root", "-silent", "-out", xwdFile}) != 0) return false;
    const int status = Run({"convert", "xwd:" + xwdFile, "-crop", geometry, "+repage", "png24:" + path});
    std::filesystem::remove(xwdFile);
    return status == 0;
}

// The same program runs again under each window manager, side by side with
// its run on a bare server: each run keeps its pictures in a folder of its own.
std::string ArtifactPath(const std::string& name) {
    const std::string folder = OnADesktop() ? "/artifacts/" + std::string(std::getenv("DORVU_TEST_WINDOW_MANAGER")) + "/" : "/artifacts/";
    return std::string(DORVU_BINARY_DIR) + folder + name;
}

bool PumpUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PP::GetHost().ProcessEvents(0.02);
    }
    return true;
}

bool WaitForEvent(UInt16 mask, EventRecord* event, double seconds) {
    return PumpUntil([&] { return GetNextEvent(mask, event); }, seconds);
}

bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PP::GetHost().ProcessEvents(0.02);
        LEventDispatcher::DispatchQueuedEvents();
        PP::RunDeferredWork();
    }
    return true;
}

Fl_Window& NativeOf(LWindow& window) {
    return static_cast<fltkhost::FltkWindow&>(*window.GetHostWindow()).NativeWindow();
}

bool Drawn(Fl_Window& window) {
    const Fl_X* x = Fl_X::i(&window);
    return window.shown() && window.visible() && x != nullptr && !x->wait_for_expose && window.damage() == 0;
}

bool WaitUntilDrawn(Fl_Window& window, double seconds) {
    if (!RunUntil([&] { return Drawn(window); }, seconds)) return false;
    XSync(fl_display, False);
    return true;
}

Point ScreenPosition(unsigned long xid) {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(fl_display, xid, RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child);
    return Point{static_cast<SInt16>(y), static_cast<SInt16>(x)};
}

std::vector<unsigned long> StackingOrder() {
    ::Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<unsigned long> order;
    if (XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &up, &children, &count) == 0) return order;
    // Under a window manager, each window ours is inside a frame of its.
    for (unsigned i = 0; i < count; ++i) order.push_back(desktop::ManagedWindowIn(fl_display, children[i]));
    if (children != nullptr) XFree(children);
    return order;
}

unsigned long ChildWindowOf(unsigned long xid) {
    ::Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(fl_display, xid, &root, &up, &children, &count) == 0) return 0;
    const ::Window child = count > 0 ? children[0] : 0;
    if (children != nullptr) XFree(children);
    return child;
}

bool WaitForPointerAt(Point global, double seconds) {
    return RunUntil([&] { return Fl::event_x_root() == global.h && Fl::event_y_root() == global.v; }, seconds);
}

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kModalPoll = 0.02;

}  // namespace

ModalScript::ModalScript(std::function<void(Fl_Window&)> act, double seconds)
    : mAct(std::move(act)), mDeadline(Now() + seconds) {
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) mShownBefore.push_back(w);
    Fl::add_timeout(kModalPoll, &ModalScript::Tick, this);
}

ModalScript::~ModalScript() {
    Fl::remove_timeout(&ModalScript::Tick, this);
    if (!mRan && !mClosed) ADD_FAILURE() << "no modal window came up for the script";
}

void ModalScript::Tick(void* self) {
    Fl::repeat_timeout(kModalPoll, &ModalScript::Tick, self);
    static_cast<ModalScript*>(self)->Check();
}

void ModalScript::Check() {
    if (mClosed) return;
    if (Now() > mDeadline) {
        // The loop would run for ever: close what came up since, so that it ends.
        mClosed = true;
        ADD_FAILURE() << (mRan ? "the modal loop still ran after the script's act: closed by its watchdog"
                               : "no modal window came up and was drawn in time: closed by the watchdog");
        std::vector<Fl_Window*> opened;
        for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
            if (std::find(mShownBefore.begin(), mShownBefore.end(), w) == mShownBefore.end()) opened.push_back(w);
        for (Fl_Window* w : opened) w->hide();
        return;
    }
    if (mRan) return;
    Fl_Window* front = Fl::modal() != nullptr ? Fl::modal() : Fl::grab();
    if (front == nullptr || !Drawn(*front)) return;
    XSync(fl_display, False);
    mRan = true;
    mAct(*front);
}

bool CaptureWhen(const Rect& global, const std::string& path, Picture& picture,
                 const std::function<bool(const Picture&)>& shows, double seconds) {
    return RunUntil([&] { return CaptureToPng(global, path) && picture.Load(path) && shows(picture); }, seconds);
}

bool Picture::Load(const std::string& path) {
    Fl_PNG_Image png(path.c_str());
    if (png.fail() != 0 || png.w() <= 0 || png.h() <= 0 || png.d() < 3) return false;
    width = png.w();
    height = png.h();
    const auto* data = reinterpret_cast<const unsigned char*>(png.data()[0]);
    const int lineBytes = png.ld() ? png.ld() : width * png.d();
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) rgb[(y * width + x) * 3 + c] = data[y * lineBytes + x * png.d() + c];
    return true;
}

RGBColor Picture::At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return RGBColor{static_cast<UInt16>(rgb[i] * 257), static_cast<UInt16>(rgb[i + 1] * 257),
                    static_cast<UInt16>(rgb[i + 2] * 257)};
}

int Picture::Count(const Rect& r, RGBColor color, int tolerance) const {
    int count = 0;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(width, r.right); ++x) {
            const RGBColor p = At(x, y);
            if (std::abs(p.red / 257 - color.red / 257) <= tolerance &&
                std::abs(p.green / 257 - color.green / 257) <= tolerance &&
                std::abs(p.blue / 257 - color.blue / 257) <= tolerance)
                ++count;
        }
    return count;
}

}  // namespace xvfb

// The font libraries under FLTK keep caches for the life of the process, which
// the leak checker would report at exit; they are not ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libXft.so\nleak:libX11.so\n";
}
