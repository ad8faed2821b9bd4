/*
 * Starts the helper programs of a scenario with fork and execvpe, optionally with environment
 * entries laid over ours, output sent to a file, another working folder and one descriptor handed
 * over as descriptor 3. Each child asks the kernel for SIGKILL when its parent dies. StillRuns
 * polls with waitpid WNOHANG and folds the raw status into one number. WaitForEnd polls StillRuns
 * every 10 ms and kills and reaps on timeout. Run chains Start and WaitForEnd.
 */
#include "tests/e2e/support/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

// Our environment with the options' entries put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    // The extra entries come first; an inherited entry is kept only when no extra entry has its
    // name, so {"DISPLAY=:5"} over DISPLAY=:0 and HOME=/h gives DISPLAY=:5, HOME=/h.
    std::vector<std::string> entries(extra);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Matching the name with its '=' keeps prefixes apart: an extra "HOMEDIR=x" does not
        // replace HOME.
        for (const std::string& x : extra) replaced = replaced || x.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) entries.push_back(entry);
    }
    return entries;
}

// The pointers point into `strings`, which must outlive them unchanged; the closing null is the
// end marker exec needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

pid_t Start(const std::vector<std::string>& argv, const StartOptions& options) {
    // Everything the child needs is made before the fork: it only calls
    // what is safe between fork and exec in a program with threads.
    std::vector<std::string> args(argv), env = EnvironmentWith(options.environment);
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent returns here with the child's ID, or -1 when fork failed.
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl call never triggers the signal, but the child then has
    // another parent ID.
    if (getppid() != parent) _exit(127);  // the test ended before the prctl
    if (!options.outputFile.empty()) {
        const int out = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
    }
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(127);
    // When passFd already is 3, dup2 would do nothing and close would close the descriptor meant
    // for the program.
    if (options.passFd >= 0 && options.passFd != 3) {
        dup2(options.passFd, 3);
        close(options.passFd);
    }
    // Returns only on failure; execvpe looks the program up in PATH.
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (!StillRuns(pid, &status)) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reaping after the kill leaves no zombie behind.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

int Run(const std::vector<std::string>& argv, double seconds) {
    const pid_t pid = Start(argv);
    return pid < 0 ? -1 : WaitForEnd(pid, seconds);
}

}  // namespace e2e
