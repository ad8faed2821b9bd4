/*
 * Makes a dorvu-render-XXXXXX folder in the temporary directory and holds an exclusive flock on a
 * marker file inside it for as long as the object lives. The destructor removes the folder.
 * RemoveStaleFolders deletes folders whose marker text matches and whose lock can be taken,
 * meaning no process still holds it. RemoveOnSignals hands SIGINT and SIGTERM to a detached
 * thread. That thread ends the importer, removes the folder and exits. Other threads can park in
 * StopHereIfInterrupted once the thread has begun.
 */
#include "TemporaryFolder.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ImportRun.h"

namespace render {

namespace {

// A hidden name: no imported file can take it (imports drop leading dots).
constexpr const char* kMarkerName = ".dorvu-render-folder";
constexpr const char kMarkerText[] = "dorvu-render works in this folder and removes it when it ends.\n";

std::atomic<bool> gInterrupted{false};

// Whether folder (a real folder of this user) holds our marker that no
// running program has locked. The marker stays locked by this call only
// until it returns.
bool IsStaleFolderOfOurs(const std::filesystem::path& folder) {
    struct stat st{};
    // lstat keeps a link to a folder from being followed, and folders of other users are left
    // alone.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    // O_NOFOLLOW refuses a marker that is a link. O_NONBLOCK keeps a named pipe in the marker's
    // place from blocking the open.
    const int fd = ::open((folder / kMarkerName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // The buffer has room for one byte more than the text, so a longer file reads one byte too
    // many and fails the length test.
    char text[sizeof kMarkerText] = {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::pread(fd, text, sizeof text, 0) == ssize_t(sizeof kMarkerText - 1) &&
                      std::memcmp(text, kMarkerText, sizeof kMarkerText - 1) == 0;
    // Fails while any process holds the lock through a descriptor it opened or inherited, such as
    // this program or its importer.
    const bool unused = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unused;
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "dorvu-render-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "dorvu-render: cannot make a temporary folder in %s: %s\n",
                     std::filesystem::path(pattern).parent_path().c_str(), std::strerror(errno));
        return;
    }
    // Left open without close-on-exec: the importer holds the lock too.
    mMarker = ::open((std::filesystem::path(pattern) / kMarkerName).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (mMarker < 0 || ::flock(mMarker, LOCK_EX) != 0 ||
        ::write(mMarker, kMarkerText, sizeof kMarkerText - 1) != ssize_t(sizeof kMarkerText - 1)) {
        std::fprintf(stderr, "dorvu-render: cannot mark the temporary folder %s: %s\n", pattern.c_str(),
                     std::strerror(errno));
        if (mMarker >= 0) ::close(mMarker);
        mMarker = -1;
        std::filesystem::remove_all(pattern, ec);
        return;
    }
    mPath = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    // The folder goes before the marker is closed, so no other run can judge it stale mid-removal.
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    if (mMarker >= 0) ::close(mMarker);
}

void TemporaryFolder::RemoveStaleFolders() {
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    std::filesystem::directory_iterator entry(temporary, ec), end;
    // An error while listing ends the sweep quietly.
    for (; !ec && entry != end; entry.increment(ec)) {
        std::error_code removal;
        if (IsStaleFolderOfOurs(entry->path())) std::filesystem::remove_all(entry->path(), removal);
    }
}

void TemporaryFolder::StopHereIfInterrupted() {
    while (gInterrupted.load()) ::pause();
}

void TemporaryFolder::RemoveOnSignals() {
    if (mPath.empty()) return;
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGINT);
    sigaddset(&endings, SIGTERM);
    // Threads started after this call, the signal thread among them, inherit the block, and
    // sigwait needs the signals blocked.
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);
    const std::string path = mPath;
    std::thread([endings, path] {
        int signal = 0;
        while (sigwait(&endings, &signal) != 0) {
        }
        gInterrupted.store(true);
        // The importer is ended and reaped first, so that nothing writes into the folder while it
        // is removed.
        if (const pid_t importer = RunningImporter(); importer > 0) {
            ::kill(importer, SIGTERM);
            ::waitpid(importer, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        // _Exit runs no destructors or atexit handlers; the status is 128 plus the signal, 143 for
        // SIGTERM.
        std::_Exit(128 + signal);
    }).detach();
}

}  // namespace render
