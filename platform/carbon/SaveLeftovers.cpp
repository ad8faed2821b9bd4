// The clean-up of what crashed saves left beside a file.
//
// Only the work folders of saves are ever cleaned (WorkFolders.cpp): a folder
// with a work folder's name that carries a save's marker. Its saver's process
// ID is in its name and its saver holds its lock while it runs; it is removed
// only when nobody holds the lock and either that process is gone or the
// folder has not changed for a minute (a process ID may have been taken
// again, or belong to another machine sharing the folder). A save that had
// begun to move its staged file into place is finished first
// (StagedSave.cpp), never thrown away. A folder of that name without a marker
// is only removed when it is empty (a saver stopped right after making it).
// Files are never judged by their names: imported and user files may carry
// any name, those of older builds' work files included.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "FilesInternal.h"

namespace files_internal {
namespace {

constexpr time_t kUntouchedSeconds = 60;

bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// True when the folder at path is nobody's any more: unlocked, and its
// process gone or the folder untouched for a while. Holds no lock on return.
bool Abandoned(const std::string& path, pid_t pid) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool abandoned = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) abandoned = !ProcessRuns(pid) || std::time(nullptr) - st.st_mtime > kUntouchedSeconds;
    ::close(fd);  // drops the lock
    return abandoned;
}

}  // namespace

void CleanSaveLeftovers(const std::string& folder) {
    for (const std::string& name : NamesIn(folder)) {
        if (!IsStagingFolderName(name)) continue;
        const std::string path = JoinPath(folder, name);
        if (!Abandoned(path, StagingFolderProcess(name))) continue;
        if (IsMarkedWorkFolder(path)) {
            FinishSavesStagedIn(folder, name);
            RemoveFolderAndFiles(path);
        } else {
            ::rmdir(path.c_str());  // only ever succeeds on an empty folder
        }
    }
}

}  // namespace files_internal
