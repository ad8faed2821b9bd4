// The real application on a private X server: it starts, shows its untitled
// instrument window with the menu bar, quits on Ctrl+Q, and leaves its
// preferences file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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

// An Xvfb on a free display number (it writes the number it took).
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        mPid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, &actions);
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

TEST(AppOnScreen, StartsWithItsWindowAndQuitsCleanly) {
    const std::string program = std::string(DORVU_BINARY_DIR) + "/app/Dorvu";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not built";
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("dorvu-onscreen-" + std::to_string(getpid()));
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);

    const pid_t app = Spawn({program}, {"DISPLAY=" + server.Display(), "XDG_CONFIG_HOME=" + config.string(),
                                        "ASAN_OPTIONS=detect_leaks=0"});  // the font library's caches stay
    ASSERT_GT(app, 0);
    const std::string onDisplay = "DISPLAY=" + server.Display() + " ";
    const std::string window = Output(onDisplay + "timeout 30 xdotool search --sync --name '^untitled$' | head -n 1");
    EXPECT_FALSE(window.empty()) << "no untitled instrument window appeared";
    if (!window.empty()) Output(onDisplay + "xdotool key --window " + window.substr(0, window.find('\n')) + " ctrl+q");
    EXPECT_EQ(WaitForExit(app, 30), 0);
    EXPECT_TRUE(std::filesystem::exists(config / "Dorvu Preferences"));
    EXPECT_TRUE(std::filesystem::exists(config / "._Dorvu Preferences"));
    std::filesystem::remove_all(config);
}

}  // namespace
