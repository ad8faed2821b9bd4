#include "platform/host/fltk/FltkDisplay.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace fltkhost {
namespace {

// What a server that is there but not taking clients this moment answers
// (no one listening is ECONNREFUSED or ENOENT: no server).
bool RefusedForAMoment(int error) { return error == EAGAIN || error == ECONNRESET || error == EINTR; }

}  // namespace

Display* ConnectToDisplay(const std::string& name) {
    if (name.empty()) return nullptr;
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + std::chrono::duration<double>(kDisplayRetrySeconds);
    auto pause = std::chrono::milliseconds(5);
    while (true) {
        errno = 0;
        if (Display* display = XOpenDisplay(name.c_str())) return display;
        if (!RefusedForAMoment(errno) || Clock::now() + pause > giveUp) return nullptr;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

}  // namespace fltkhost
