#include "platform/host/fltk/FltkDisplay.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

namespace fltkhost {
namespace {

// What a server that is there but not taking clients this moment answers
// (no one listening is ECONNREFUSED or ENOENT: no server).
bool RefusedForAMoment(int error) { return error == EAGAIN || error == ECONNRESET || error == EINTR; }

// Whether a local server still listens for display `name` (":N"): a server
// started with -displayfd keeps no lock file, and another such server looking
// for a free number removes the socket file of a running one, so a resetting
// server can answer "no such file" or "refused" while its abstract socket
// still listens. The kernel's table of listening local sockets tells.
bool LocalServerListens(const std::string& name) {
    if (name.size() < 2 || name[0] != ':') return false;
    const std::string number = std::to_string(std::atoi(name.c_str() + 1));
    const std::string abstractPath = "@/tmp/.X11-unix/X" + number, filePath = "/tmp/.X11-unix/X" + number;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        // Num RefCount Protocol Flags Type St Inode Path; listening: flag 00010000.
        const std::size_t pathAt = line.rfind(' ');
        if (pathAt == std::string::npos) continue;
        const std::string_view path = std::string_view(line).substr(pathAt + 1);
        if ((path == abstractPath || path == filePath) && line.find(" 00010000 ") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

Display* ConnectToDisplay(const std::string& name) {
    if (name.empty()) return nullptr;
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + std::chrono::duration<double>(kDisplayRetrySeconds);
    auto pause = std::chrono::milliseconds(5);
    while (true) {
        errno = 0;
        if (Display* display = XOpenDisplay(name.c_str())) return display;
        const int error = errno;
        const bool momentary = RefusedForAMoment(error) ||
                               ((error == ECONNREFUSED || error == ENOENT) && LocalServerListens(name));
        if (!momentary || Clock::now() + pause > giveUp) return nullptr;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

}  // namespace fltkhost
