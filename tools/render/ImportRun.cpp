/*
 * Runs dorvu-import, taken from the folder of the running executable, as a child process. Its
 * standard output goes to a pipe, which is read until the child closes it; then the child is
 * reaped and the first line it printed is parsed. While the child runs, gImporter holds its
 * process ID, so that the signal thread in TemporaryFolder can end it. A failed pipe, a failed
 * spawn or a nonzero exit gives an empty ImportResult.
 */
#include "ImportRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace render {

namespace {

std::atomic<pid_t> gImporter{0};

// The first line the importer prints: "import_seconds=<s> bank=<path|none>".
ImportResult ParseReport(const std::string& line) {
    ImportResult result;
    const auto bank = line.find(" bank=");
    if (line.rfind("import_seconds=", 0) != 0 || bank == std::string::npos) return result;
    // Prefix test done, 15 skips "import_seconds=" and 6 skips " bank=": "import_seconds=1.250
    // bank=/x/Piano Bank" gives 1.25 and "/x/Piano Bank".
    result.seconds = std::atof(line.c_str() + 15);
    const std::string path = line.substr(bank + 6);
    if (path != "none") result.firstBank = path;
    return result;
}

}  // namespace

pid_t RunningImporter() { return gImporter.load(); }

ImportResult ImportSoundFont(const std::string& font, const std::string& folder) {
    // Through /proc, so the importer is found beside this executable whatever the working folder
    // or PATH.
    const std::string importer = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "dorvu-import";
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; the importer's standard error stays this program's.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The importer ends on the signals that end this program, whatever this
    // program's thread that waits for them has blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // The spawned process would otherwise inherit the caller's mask, in which RemoveOnSignals
    // blocked SIGINT and SIGTERM, and the SIGTERM sent at interruption would never end it.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> arguments{importer, font, folder};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, importer.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        std::fprintf(stderr, "dorvu-render: cannot start %s\n", importer.c_str());
        return {};
    }
    gImporter.store(pid);
    std::string text;
    char buffer[4096];
    // Reading to end of file before waitpid keeps the importer from blocking on a full pipe.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, std::size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    gImporter.store(0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return ParseReport(text.substr(0, text.find('\n')));
}

}  // namespace render
