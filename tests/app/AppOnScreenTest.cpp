// The real application on a private X server: it starts, shows its untitled
// instrument window with the menu bar, quits on Ctrl+Q, and leaves its
// preferences file behind; a knob of its envelope editor follows a real drag.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& s : envStrings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), env.data()) != 0) return -1;
    return pid;
}

// Waits up to `seconds` for the process; its exit status, or -1 (then it is killed).
int WaitForExit(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        pclose(p);
    }
    return out;
}

// An Xvfb on a free display number (it writes the number it took); it never
// resets, so a client that leaves while no other is connected does not make
// the next one wait for the reset.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        mPid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {},
                     &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char c;
        std::string number;
        while (mPid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) mDisplay = ":" + number;
    }
    ~PrivateXServer() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

// The application started on a private X server with its own preferences folder.
class RunningApp {
public:
    RunningApp() : mConfig(std::filesystem::temp_directory_path() / ("dorvu-onscreen-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(mConfig);
        std::filesystem::create_directories(mConfig);
        if (!std::filesystem::exists(Program()) || mServer.Display().empty()) return;
        mPid = Spawn({Program()}, {"DISPLAY=" + mServer.Display(), "XDG_CONFIG_HOME=" + mConfig.string(),
                                   "ASAN_OPTIONS=detect_leaks=0"});  // the font library's caches stay
    }
    ~RunningApp() {
        if (mPid > 0) WaitForExit(mPid, 0);  // still running after a failed test: killed
        std::filesystem::remove_all(mConfig);
    }
    static std::string Program() {
        std::string path = DORVU_BINARY_DIR;
        return path.append("/app/Dorvu");
    }
    bool Started() const { return mPid > 0; }
    const std::filesystem::path& Config() const { return mConfig; }
    // Ctrl+Q to one of its windows; the exit status (-1 when it did not end in 30 seconds).
    int Quit(const std::string& window) {
        OnDisplay("xdotool key --window " + window + " ctrl+q");
        const int status = WaitForExit(mPid, 30);
        mPid = -1;
        return status;
    }
    // A command on the application's display; its output.
    std::string OnDisplay(const std::string& command) const { return Output("DISPLAY=" + mServer.Display() + " " + command); }
    // The first window whose name matches, waiting until it is there or 60
    // seconds have gone; empty when none came. A search waits for the window
    // (--sync) but stops at an X error when a window it walks past goes away
    // meanwhile (a busy start-up makes and removes windows), so a search that
    // stopped so is started again.
    std::string WindowNamed(const std::string& pattern) const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            const std::string found =
                OnDisplay("timeout 60 xdotool search --sync --name '" + pattern + "' 2>/dev/null | head -n 1");
            if (!found.empty()) return found.substr(0, found.find('\n'));
        } while (std::chrono::steady_clock::now() < giveUp);
        return {};
    }

private:
    PrivateXServer mServer;
    std::filesystem::path mConfig;
    pid_t mPid = -1;
};

// Each test starts the application and finds its untitled instrument window.
class AppOnScreen : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(RunningApp::Program())) GTEST_SKIP() << RunningApp::Program() << " is not built";
        app = std::make_unique<RunningApp>();
        ASSERT_TRUE(app->Started()) << "Xvfb or the application did not start";
        untitled = app->WindowNamed("^untitled$");
        ASSERT_FALSE(untitled.empty()) << "no untitled instrument window appeared";
    }

    std::unique_ptr<RunningApp> app;
    std::string untitled;
};

TEST_F(AppOnScreen, StartsWithItsWindowAndQuitsCleanly) {
    EXPECT_EQ(app->Quit(untitled), 0);
    EXPECT_TRUE(std::filesystem::exists(app->Config() / "Dorvu Preferences"));
    EXPECT_TRUE(std::filesystem::exists(app->Config() / "._Dorvu Preferences"));
}

// The velocity knob of the envelope editor (36 pixels at 80,316 of its
// content, its number field beside it) dragged with the real mouse: up, down
// by as much, and up again, which brings back the picture of the first drag
// up exactly; the instrument is then changed. The pictures compared are both
// taken after a drag, so both show the editor active: the press that starts
// the first drag activates it, and the look of a window whose activation is
// still on its way (a busy machine) is never compared.
TEST_F(AppOnScreen, AKnobOfTheEnvelopeEditorFollowsARealDrag) {
    app->OnDisplay("xdotool key --window " + untitled + " ctrl+e");
    const std::string envelope = app->WindowNamed("^Amplitude Envelope$");
    ASSERT_FALSE(envelope.empty()) << "Ctrl+E opened no envelope editor";
    const std::string geometry = app->OnDisplay("xdotool getwindowgeometry --shell " + envelope);
    auto field = [&](const std::string& name) {
        const std::size_t at = geometry.find(name + "=");
        return at == std::string::npos ? -1 : std::stoi(geometry.substr(at + name.size() + 1));
    };
    const int x = field("X"), y = field("Y");
    ASSERT_GE(x, 0);
    const int knobX = x + 98, knobY = y + 334;
    const std::string crop = "96x36+" + std::to_string(x + 80) + "+" + std::to_string(y + 316);
    // The crop's number of colours and the signature of its pixels.
    auto picture = [&] {
        return app->OnDisplay("xwd -root -silent | convert xwd:- -crop " + crop + " +repage -format '%k %#' info:");
    };
    std::string seen;  // the looks the last wait saw, for a failure's message
    auto waitFor = [&](const std::function<bool(const std::string&)>& done) {
        seen.clear();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const std::string now = picture();
            seen += "\n  " + now;
            if (done(now)) return true;
        }
        return false;
    };
    // The look once it differs from `from` and settles (two equal looks in a row).
    auto settledOtherThan = [&](const std::string& from) {
        std::string last;
        const bool settled = waitFor([&](const std::string& now) {
            const bool same = now != from && now == last && std::atoi(now.c_str()) > 1;
            last = now;
            return same;
        });
        return settled ? last : std::string();
    };
    auto drag = [&](int dy) {
        app->OnDisplay("xdotool mousemove " + std::to_string(knobX) + " " + std::to_string(knobY) + " mousedown 1 mousemove " +
                      std::to_string(knobX + 5) + " " + std::to_string(knobY + dy) + " mouseup 1");
    };
    const std::string first = settledOtherThan("");
    ASSERT_FALSE(first.empty()) << "the envelope editor was not drawn:" << seen;
    drag(-30);
    const std::string up = settledOtherThan(first);
    ASSERT_FALSE(up.empty()) << "the knob did not move from " << first << ":" << seen;
    drag(30);
    const std::string down = settledOtherThan(up);
    ASSERT_FALSE(down.empty()) << "the knob did not move back from " << up << ":" << seen;
    drag(-30);
    EXPECT_TRUE(waitFor([&](const std::string& now) { return now == up; }))
        << "the knob did not come back to " << up << ":" << seen;

    // The instrument took the changes: quitting asks whether to save it (the
    // alert, titled with the program's name, comes up).
    auto alerts = [&] { return app->OnDisplay("xdotool search --onlyvisible --name '^Dorvu$' 2>/dev/null | wc -l"); };
    const std::string windowsBefore = alerts();
    app->OnDisplay("xdotool key --window " + untitled + " ctrl+q");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (alerts() == windowsBefore && std::chrono::steady_clock::now() < end) {
    }
    EXPECT_NE(alerts(), windowsBefore) << "no question about the changed instrument";
}

}  // namespace
