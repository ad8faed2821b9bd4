// Flushing written files at once, or once for many files at the end of an
// StDeferredFlush: one syncfs per file system written to instead of an fsync
// per file and folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Files.h"
#include "FilesInternal.h"

namespace {

struct DeferredFlush {
    int depth = 0;
    std::vector<int> fileSystems;  // a descriptor on each file system written to
    std::vector<dev_t> devices;
};

thread_local DeferredFlush tDeferred;

// Keeps a descriptor on fd's file system for the flush at the end, one per
// file system (any descriptor of it will do for syncfs).
void Remember(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return;
    for (dev_t device : tDeferred.devices)
        if (device == st.st_dev) return;
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return;
    tDeferred.devices.push_back(st.st_dev);
    tDeferred.fileSystems.push_back(kept);
}

}  // namespace

StDeferredFlush::StDeferredFlush() { ++tDeferred.depth; }

StDeferredFlush::~StDeferredFlush() {
    if (--tDeferred.depth == 0) Flush();
}

OSErr StDeferredFlush::Flush() {
    OSErr result = noErr;
    for (int fd : tDeferred.fileSystems) {
        if (::syncfs(fd) != 0 && result == noErr) result = files_internal::ErrFromErrno(errno);
        ::close(fd);
    }
    tDeferred.fileSystems.clear();
    tDeferred.devices.clear();
    return result;
}

namespace files_internal {

bool FlushWrittenFile(int fd) {
    if (tDeferred.depth == 0) return ::fsync(fd) == 0;
    Remember(fd);
    return true;
}

}  // namespace files_internal
