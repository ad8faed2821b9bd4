// Flushing written files at once, or all together at the end of an
// StDeferredFlush. Within the scope each written file's write-back starts as
// it is handed over, and the files (and each folder once) are flushed in
// batches: the work waits for its own files only, never for what other
// programs have written to the same file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "Files.h"
#include "FilesInternal.h"

namespace {

// Descriptors kept open for the flush at most at once: a long import holds
// no more than these beside what the process has open otherwise.
constexpr std::size_t kMaxPendingFlushes = 64;

struct DeferredFlush {
    int depth = 0;
    std::vector<int> pending;  // written files and folders not flushed yet
    std::vector<std::pair<dev_t, ino_t>> pendingIds;
    int firstError = 0;  // errno of the first flush that failed
};

thread_local DeferredFlush tDeferred;

void FlushPending() {
    for (int fd : tDeferred.pending) {
        if (::fsync(fd) != 0 && tDeferred.firstError == 0) tDeferred.firstError = errno;
        ::close(fd);
    }
    tDeferred.pending.clear();
    tDeferred.pendingIds.clear();
}

// Keeps a descriptor of fd's file for the flush at the end of the scope
// (once for a folder that many renames changed); false when it must be
// flushed at once.
bool Defer(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    for (const auto& pending : tDeferred.pendingIds)
        if (pending == id) return true;
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return false;
    // The disk starts on the file now; the flush later only waits for it.
    if (S_ISREG(st.st_mode)) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    tDeferred.pending.push_back(kept);
    tDeferred.pendingIds.push_back(id);
    if (tDeferred.pending.size() >= kMaxPendingFlushes) FlushPending();
    return true;
}

}  // namespace

StDeferredFlush::StDeferredFlush() { ++tDeferred.depth; }

StDeferredFlush::~StDeferredFlush() {
    if (--tDeferred.depth == 0) Flush();
}

OSErr StDeferredFlush::Flush() {
    FlushPending();
    const int error = tDeferred.firstError;
    tDeferred.firstError = 0;
    return error == 0 ? OSErr(noErr) : files_internal::ErrFromErrno(error);
}

namespace files_internal {

bool FlushWrittenFile(int fd) {
    if (tDeferred.depth > 0 && Defer(fd)) return true;
    return ::fsync(fd) == 0;
}

}  // namespace files_internal
