// Opening files that may be anything: only regular files are opened, and
// nothing on the way can block. A named pipe opened for reading waits for a
// writer, a device may wait for hardware, and neither is a document or a
// sample: the type is checked with stat before the open, and the open itself
// is non-blocking and checked again with fstat (the name may have been
// replaced in between).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cerrno>

#include "FilesInternal.h"

namespace files_internal {

int OpenRegularFile(const std::string& path, int flags, OSErr& err) {
    struct stat before{};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        err = notAFileErr;
        return -1;
    }
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = ErrFromErrno(errno);
        return -1;
    }
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        err = notAFileErr;
        return -1;
    }
    // Regular files ignore the flag; it is cleared so that the descriptor
    // behaves as a plain one wherever it goes.
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags != -1) ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
    err = noErr;
    return fd;
}

bool IsRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FollowFileLink(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace files_internal

bool FileDescriptorsToSpare(int spare) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    // A new descriptor takes the lowest free number: that number says how
    // many are taken below it.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest < 0) return false;
    ::close(lowest);
    return rlim_t(lowest) + rlim_t(spare < 0 ? 0 : spare) < limit.rlim_cur;
}

void RaiseOpenFileLimit() {
    // The soft limit (1024 by default) is kept low for programs that watch
    // descriptors with select(), which sees no number beyond it. The one
    // ours watch so (the display's connection) is opened first and keeps a
    // low number; documents, samples and audio connections get the room.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}
