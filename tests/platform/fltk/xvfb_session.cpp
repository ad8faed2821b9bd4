/*
 * Starts one Xvfb server per test program through a gtest global environment, points DISPLAY at it
 * and installs the FLTK host, then closes the display and stops the server after all tests. The
 * free functions start child programs with the process environment, so children see DISPLAY only
 * once SetUp has run, and Ready reports whether that setup succeeded. The pumping helpers keep the
 * host's event loop moving while they wait, and Picture reads PNG captures back as 8-bit RGB for
 * counting colours.
 */
#include "tests/platform/fltk/xvfb_session.h"

#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/x.H>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host/fltk/FltkHost.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/UDeferred.h"

// Handed to posix_spawnp so that children inherit the DISPLAY set in SetUp.
extern char** environ;

namespace xvfb {
namespace {

// Stays false unless every step of SetUp succeeds; tests read it through Ready.
bool gReady = false;

// Returns the child's pid, or -1 when it could not be started; args only points into the strings
// of argv, so those must outlive the call.
pid_t Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

// Starts Xvfb with -displayfd, which picks a free display number and writes it.
class XvfbEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        if (pipe(fds) != 0) return;
        mServer = fork();
        if (mServer == 0) {
            // The server goes with this process, even when a test crashes it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            // Xvfb is told to write to descriptor 3, so the write end is moved there; when pipe
            // already returned 3, the dup2 and close would close it, hence the check.
            if (fds[1] != 3) {
                dup2(fds[1], 3);
                close(fds[1]);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            // Reached only when exec fails; the parent then reads end of file, the number stays
            // empty and DISPLAY is left unset.
            _exit(127);
        }
        close(fds[1]);
        if (mServer < 0) {
            close(fds[0]);
            return;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        gReady = fltkhost::InstallFltkHostIfDisplay();
    }

    void TearDown() override {
        if (mServer <= 0) return;
        // The FLTK connection is closed first, before the server it talks to is terminated.
        if (fl_display != nullptr) fl_close_display();
        kill(mServer, SIGTERM);
        int status = 0;
        waitpid(mServer, &status, 0);
    }

private:
    pid_t mServer = -1;
};

// Registered during static initialisation, so gtest runs SetUp before the first test.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace

bool Ready() { return gReady; }

int Run(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Both a failed start and a child ended by a signal give -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(Run(argv), 0) << "xdotool failed";
}

void XdotoolPumping(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = Spawn(argv);
    ASSERT_GT(pid, 0);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) PP::GetHost().ProcessEvents(0.005);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
}

void FocusNativeWindow(unsigned long xid) {
    XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
    XSync(fl_display, False);
}

bool CaptureToPng(const Rect& global, const std::string& path) {
    // Flushes pending requests to the server so the root dump includes the latest drawing.
    XSync(fl_display, False);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // An X geometry string: left 20, top 10, right 220, bottom 110 gives 200x100+20+10.
    const std::string geometry = std::to_string(global.right - global.left) + "x" +
                                 std::to_string(global.bottom - global.top) + "+" + std::to_string(global.left) +
                                 "+" + std::to_string(global.top);
    const std::string xwdFile = path + ".xwd";
    if (Run({"xwd", "-root", "-silent", "-out", xwdFile}) != 0) return false;
    // +repage drops the crop offset so the PNG starts at 0,0; the temporary dump is removed
    // whatever convert returns.
    const int status = Run({"convert", "xwd:" + xwdFile, "-crop", geometry, "+repage", "png24:" + path});
    std::filesystem::remove(xwdFile);
    return status == 0;
}

std::string ArtifactPath(const std::string& name) { return std::string(DORVU_BINARY_DIR) + "/artifacts/" + name; }

bool WaitForEvent(UInt16 mask, EventRecord* event, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // The queue is checked before each pump, so an event already waiting returns at once; a
        // zero timeout returns false without checking.
        if (GetNextEvent(mask, event)) return true;
        PP::GetHost().ProcessEvents(0.02);
    }
    return false;
}

void Pump(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) PP::GetHost().ProcessEvents(0.02);
}

bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // done is tested before the deadline, so a condition already true succeeds even with zero
        // seconds; each pass then handles host events, queued events and deferred work, in that
        // order.
        if (std::chrono::steady_clock::now() > end) return false;
        PP::GetHost().ProcessEvents(0.02);
        LEventDispatcher::DispatchQueuedEvents();
        PP::RunDeferredWork();
    }
    return true;
}

bool Picture::Load(const std::string& path) {
    Fl_PNG_Image png(path.c_str());
    // At least three channels are needed; grey images are refused.
    if (png.fail() != 0 || png.w() <= 0 || png.h() <= 0 || png.d() < 3) return false;
    width = png.w();
    height = png.h();
    const auto* data = reinterpret_cast<const unsigned char*>(png.data()[0]);
    // An ld of 0 means packed rows. With width 4 and 4 channels a row is 16 bytes and pixel (1,2)
    // starts at byte 36; the fourth channel is skipped.
    const int lineBytes = png.ld() ? png.ld() : width * png.d();
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) rgb[(y * width + x) * 3 + c] = data[y * lineBytes + x * png.d() + c];
    return true;
}

RGBColor Picture::At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    // Multiplying by 257 spreads 0..255 over 0..65535, so 255 gives 65535.
    return RGBColor{static_cast<UInt16>(rgb[i] * 257), static_cast<UInt16>(rgb[i + 1] * 257),
                    static_cast<UInt16>(rgb[i + 2] * 257)};
}

int Picture::Count(const Rect& r, RGBColor color, int tolerance) const {
    int count = 0;
    // The rectangle is clipped to the picture, so any part outside it counts nothing.
    for (int y = std::max<int>(0, r.top); y < std::min<int>(height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(width, r.right); ++x) {
            const RGBColor p = At(x, y);
            // Compares in 8-bit units: with the default tolerance of 24, red 200 against 220
            // differs by 20 and matches.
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
    // One leak: pattern per line, each matched against the libraries on a leaked allocation's
    // stack.
    return "leak:libfontconfig.so\nleak:libXft.so\nleak:libX11.so\n";
}
