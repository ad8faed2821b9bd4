// A private PulseAudio server for one test: started without the system's
// configuration (-n) with a null sink and a native socket in a folder of its
// own, so nothing of the machine's sound set-up is used or touched. While it
// lives, PULSE_SERVER points this program's clients at it. A capture of the
// null sink's monitor runs parec and reads what the sink plays.
//
// A server that does not come up fails the test that needs it. The server and
// the capture die with the test program, however it ends.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcesses.h"

namespace pulsetest {

constexpr double kDeadlineSeconds = 20.0;  // a sanitizer build on a loaded machine
constexpr const char* kSink = "dorvu_null";

// How long the server may take to stop once asked before it is killed.
constexpr double kStopGraceSeconds = 5.0;

}  // namespace pulsetest

class PulseTestServer {
public:
    PulseTestServer() {
        char pattern[] = "/tmp/dorvu-pulse-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            mFailure = "no folder for the server";
            return;
        }
        mDir = pattern;
        const std::string socket = mDir + "/native";
        if (const char* before = std::getenv("PULSE_SERVER")) mPreviousServer = before;
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        // Its cookie, runtime and state files stay in the private folder.
        child::StartOptions options;
        options.environment = {"HOME=" + mDir, "XDG_RUNTIME_DIR=" + mDir, "XDG_CONFIG_HOME=" + mDir,
                               "PULSE_RUNTIME_PATH=" + mDir, "PULSE_STATE_PATH=" + mDir};
        options.outputFile = mDir + "/server.log";
        mPid = child::Start(
            {"pulseaudio", "-n", "--daemonize=no", "--system=no", "--use-pid-file=no", "--exit-idle-time=-1",
             "--disable-shm=yes", "--log-target=stderr", "-L",
             std::string("module-null-sink sink_name=") + pulsetest::kSink + " rate=44100 channels=2", "-L",
             "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
            options);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(pulsetest::kDeadlineSeconds);
        while (mPid > 0 && std::chrono::steady_clock::now() < end) {
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
                mPid = -1;
                break;
            }
            if (Answers()) {
                mRunning = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // between looks
        }
        std::ostringstream why;
        why << "pulseaudio with a null sink " << (mPid > 0 ? "did not answer in time" : "did not start or ended");
        std::ifstream text(mDir + "/server.log");
        why << "; its output:\n" << text.rdbuf();
        mFailure = why.str();
    }

    ~PulseTestServer() {
        if (mPid > 0) child::Stop(mPid, pulsetest::kStopGraceSeconds);
        if (mPreviousServer) setenv("PULSE_SERVER", mPreviousServer->c_str(), 1);
        else unsetenv("PULSE_SERVER");
        std::error_code ec;
        if (!mDir.empty()) std::filesystem::remove_all(mDir, ec);
    }

    PulseTestServer(const PulseTestServer&) = delete;
    PulseTestServer& operator=(const PulseTestServer&) = delete;

    bool Running() const { return mRunning; }
    const std::string& FailureReport() const { return mFailure; }

private:
    // The server answers a client (pactl) and has its null sink.
    static bool Answers() { return child::Run({"pactl", "list", "short", "sinks"}, pulsetest::kDeadlineSeconds) == 0; }

    std::string mDir;
    std::string mFailure;
    std::optional<std::string> mPreviousServer;
    pid_t mPid = -1;
    bool mRunning = false;
};

// What the null sink plays, from its monitor: 16-bit stereo at 44100 Hz.
class PulseSinkCapture {
public:
    PulseSinkCapture() {
        int fds[2];
        if (pipe(fds) != 0) return;
        child::StartOptions options;
        options.outputFd = fds[1];
        mPid = child::Start({"parec", std::string("--device=") + pulsetest::kSink + ".monitor", "--format=s16le",
                             "--rate=44100", "--channels=2", "--raw", "--latency-msec=20"},
                            options);
        close(fds[1]);
        mFd = fds[0];
    }
    ~PulseSinkCapture() {
        if (mPid > 0) child::Stop(mPid, pulsetest::kStopGraceSeconds);
        if (mFd >= 0) close(mFd);
    }
    PulseSinkCapture(const PulseSinkCapture&) = delete;
    PulseSinkCapture& operator=(const PulseSinkCapture&) = delete;

    // Reads until the monitor delivers (the sink is running); false at the deadline.
    bool WaitUntilFlowing() {
        std::vector<int> none;
        return Read(1, nullptr, none);
    }

    // Reads until `frames` frames of the left channel have come after the
    // first one whose magnitude exceeds `threshold`; false at the deadline.
    bool CaptureAfterSound(std::size_t frames, int threshold, std::vector<int>& left) {
        return Read(frames, &threshold, left);
    }

private:
    // Keeps left samples from the first above the threshold on (from the
    // first on without one) until there are `frames` of them.
    bool Read(std::size_t frames, const int* threshold, std::vector<int>& left) {
        left.clear();
        bool started = threshold == nullptr;
        std::vector<unsigned char> pending;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(pulsetest::kDeadlineSeconds);
        while (left.size() < frames && std::chrono::steady_clock::now() < end) {
            pollfd p{mFd, POLLIN, 0};
            if (mFd < 0 || poll(&p, 1, 100) < 0) return false;
            if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
            unsigned char buffer[4096];
            const ssize_t n = read(mFd, buffer, sizeof buffer);
            if (n <= 0) return false;  // parec ended
            pending.insert(pending.end(), buffer, buffer + n);
            std::size_t at = 0;
            for (; at + 4 <= pending.size() && left.size() < frames; at += 4) {
                const int sample = static_cast<int16_t>(pending[at] | pending[at + 1] << 8);
                started = started || std::abs(sample) > *threshold;
                if (started) left.push_back(sample);
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return left.size() >= frames;
    }

    pid_t mPid = -1;
    int mFd = -1;
};
