// The hidden names that saves work under beside a file, and the clean-up of
// what crashed saves left there.
//
// A save's work in progress carries the saver's process ID in its name and is
// locked (flock) by the saver while it runs. A leftover is removed only when
// nobody holds its lock and either its process is gone or it has not changed
// for a minute (a process ID may have been taken again, or belong to another
// machine sharing the folder). A staging folder whose new data fork a save had
// begun to move into place is finished first (StagedSave.cpp), never removed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <string_view>
#include <vector>

#include "FilesInternal.h"

namespace files_internal {
namespace {

constexpr std::string_view kSidecarTempPrefix = ".#";
constexpr std::string_view kStagingPrefix = ".dorvu-save-";
constexpr std::string_view kOldStagingSidecarPrefix = "._.dorvu-save-";
constexpr time_t kUntouchedSeconds = 60;

// The process ID written after prefix in name (up to the next '-' or '.'), or 0.
pid_t ProcessIDIn(std::string_view name, std::size_t from) {
    long pid = 0;
    const char* first = name.data() + from;
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, pid);
    if (error != std::errc() || end == first || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

// The process ID of a sidecar temp ".#<name>.<pid>.<n>": the second number from the end.
pid_t SidecarTempProcessID(std::string_view name) {
    const std::size_t lastDot = name.rfind('.');
    if (lastDot == std::string_view::npos || lastDot == 0) return 0;
    const std::size_t pidDot = name.rfind('.', lastDot - 1);
    if (pidDot == std::string_view::npos || pidDot < kSidecarTempPrefix.size()) return 0;
    return ProcessIDIn(name.substr(0, lastDot), pidDot + 1);
}

bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// True when the work at path is nobody's any more: unlocked, and its process
// gone or the work untouched for a while. Holds no lock on return.
bool Abandoned(const std::string& path, pid_t pid, bool folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    struct stat st{};
    bool abandoned = ::fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
                     ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) abandoned = !ProcessRuns(pid) || std::time(nullptr) - st.st_mtime > kUntouchedSeconds;
    ::close(fd);  // drops the lock
    return abandoned;
}

}  // namespace

std::string SidecarTempName(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    return std::string(kSidecarTempPrefix) + name + "." + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1));
}

std::string StagingFolderName(unsigned attempt) {
    return std::string(kStagingPrefix) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

bool IsStagingFolderName(const std::string& name) {
    return name.size() > kStagingPrefix.size() && name.compare(0, kStagingPrefix.size(), kStagingPrefix) == 0 &&
           name.find('/') == std::string::npos && ProcessIDIn(name, kStagingPrefix.size()) != 0;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (struct dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

void RemoveFolderAndFiles(const std::string& folder) {
    for (const std::string& name : NamesIn(folder)) ::unlink(JoinPath(folder, name).c_str());
    ::rmdir(folder.c_str());
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = FlushWrittenFile(fd);
    ::close(fd);
    return synced;
}

void CleanSaveLeftovers(const std::string& folder) {
    for (const std::string& name : NamesIn(folder)) {
        if (!name.starts_with(kStagingPrefix) && !name.starts_with(kSidecarTempPrefix) &&
            !name.starts_with(kOldStagingSidecarPrefix))
            continue;
        const std::string path = JoinPath(folder, name);
        if (IsStagingFolderName(name) && name.find('-', kStagingPrefix.size()) != std::string::npos) {
            if (!Abandoned(path, ProcessIDIn(name, kStagingPrefix.size()), true)) continue;
            FinishSavesStagedIn(folder, name);
            RemoveFolderAndFiles(path);
        } else if (name.starts_with(kStagingPrefix)) {
            // An older build's save file ".dorvu-save-<pid>" and its sidecar.
            if (!Abandoned(path, ProcessIDIn(name, kStagingPrefix.size()), false)) continue;
            ::unlink(path.c_str());
            ::unlink(JoinPath(folder, std::string(kOldStagingSidecarPrefix) + name.substr(kStagingPrefix.size())).c_str());
        } else if (name.starts_with(kOldStagingSidecarPrefix)) {
            // The sidecar of an older build's save file that is gone.
            const std::string dataName = name.substr(2);
            struct stat st{};
            if (::lstat(JoinPath(folder, dataName).c_str(), &st) == 0) continue;
            if (Abandoned(path, ProcessIDIn(name, kOldStagingSidecarPrefix.size()), false)) ::unlink(path.c_str());
        } else if (Abandoned(path, SidecarTempProcessID(name), false)) {
            ::unlink(path.c_str());
        }
    }
}

}  // namespace files_internal
