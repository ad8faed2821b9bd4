#include "tests/support/ChildProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace child {
namespace {

// Our environment with the options' entries put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> entries(extra);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extra) replaced = replaced || x.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) entries.push_back(entry);
    }
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Whether the process has ended (it may still wait to be reaped).
bool Ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

// Waits until the process ends or `seconds` pass; true when it ended. A
// process descriptor wakes us as it ends; without one (an old kernel) the
// process is looked at every few milliseconds.
bool EndsWithin(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Called directly: the C library's header declares it without C linkage.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        while (!Ended(pid)) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    int ready;
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        ready = poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    close(fd);
    return ready > 0;
}

}  // namespace

pid_t Start(const std::vector<std::string>& argv, const StartOptions& options) {
    // Everything the child needs is made before the fork: it only calls
    // what is safe between fork and exec in a program with threads.
    std::vector<std::string> args(argv), env = EnvironmentWith(options.environment);
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test ended before the prctl
    if (!options.outputFile.empty()) {
        const int out = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
    }
    if (options.outputFd >= 0) dup2(options.outputFd, 1);
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(127);
    if (options.passFd >= 0 && options.passFd != 3) {
        dup2(options.passFd, 3);
        close(options.passFd);
    }
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
}

bool StillRuns(pid_t pid, int* status) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != pid) return true;
    if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
}

int WaitForEnd(pid_t pid, double seconds) {
    int status = 0;
    if (EndsWithin(pid, seconds) && !StillRuns(pid, &status)) return status;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

int Stop(pid_t pid, double graceSeconds) {
    kill(pid, SIGTERM);
    return WaitForEnd(pid, graceSeconds);
}

int Run(const std::vector<std::string>& argv, double seconds) {
    const pid_t pid = Start(argv);
    return pid < 0 ? -1 : WaitForEnd(pid, seconds);
}

pid_t EndedProcessID() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

}  // namespace child
