// Open data forks: reference numbers, reads, writes, marks and end of file.
//
// The table is shared by the main thread and the I/O worker: lookups take the
// table's lock, and each fork's mark and descriptor have a lock of their own.
// A fork closed while another thread still uses it is released by the last user.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "Files.h"
#include "FilesInternal.h"

using namespace files_internal;

namespace {

struct OpenFork {
    int fd = -1;
    bool writable = false;
    std::string path;  // guarded by the table's lock (renames retarget it)
    std::mutex mutex;  // guards mark and the descriptor's use
    UInt64 mark = 0;
    ~OpenFork() {
        if (fd >= 0) ::close(fd);  // also drops the advisory lock
    }
};

constexpr SInt16 kFirstRefNum = 1;
constexpr SInt16 kLastRefNum = 0x7FFF;

class ForkTable {
public:
    // The refnum of a newly added fork, or 0 when every number is taken.
    SInt16 Add(std::shared_ptr<OpenFork> fork) {
        std::lock_guard lock(mMutex);
        // Numbers are handed out in turn rather than reused at once, so that a
        // stale refnum rarely reaches another file.
        for (int tries = 0; tries < kLastRefNum; ++tries) {
            SInt16 candidate = mNext;
            mNext = mNext == kLastRefNum ? kFirstRefNum : SInt16(mNext + 1);
            if (mForks.emplace(candidate, fork).second) return candidate;
        }
        return 0;
    }
    std::shared_ptr<OpenFork> Find(SInt16 refNum) {
        std::lock_guard lock(mMutex);
        auto found = mForks.find(refNum);
        return found == mForks.end() ? nullptr : found->second;
    }
    std::string PathOf(const OpenFork& fork) {
        std::lock_guard lock(mMutex);
        return fork.path;
    }
    bool Remove(SInt16 refNum) {
        std::shared_ptr<OpenFork> removed;
        std::lock_guard lock(mMutex);
        auto found = mForks.find(refNum);
        if (found == mForks.end()) return false;
        removed = std::move(found->second);
        mForks.erase(found);
        return true;
    }
    template <typename Visit>
    void ForEach(Visit visit) {
        std::lock_guard lock(mMutex);
        for (auto& [refNum, fork] : mForks) visit(*fork);
    }

private:
    std::mutex mMutex;
    std::map<SInt16, std::shared_ptr<OpenFork>> mForks;
    SInt16 mNext = kFirstRefNum;
};

// Never destroyed: the I/O worker may still close forks while the process exits.
ForkTable& Table() {
    static auto* table = new ForkTable;
    return *table;
}

UInt64 EndOf(const OpenFork& fork, OSErr& err) {
    struct stat st{};
    if (::fstat(fork.fd, &st) != 0) {
        err = ErrFromErrno(errno);
        return 0;
    }
    err = noErr;
    return UInt64(st.st_size);
}

// Opens with an exclusive advisory lock for writers, so that two processes (or
// two opens in this one) cannot interleave their saves.
OSErr OpenPath(const std::string& path, SInt8 permission, std::shared_ptr<OpenFork>& out) {
    bool wantsWrite = permission != fsRdPerm;
    OSErr err = noErr;
    int fd = OpenRegularFile(path, wantsWrite ? O_RDWR : O_RDONLY, err);
    if (fd < 0 && permission == fsCurPerm && err == permErr) {
        wantsWrite = false;  // "whatever is allowed": fall back to reading
        fd = OpenRegularFile(path, O_RDONLY, err);
    }
    if (fd < 0) return err;
    if (wantsWrite && permission != fsRdWrShPerm && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return permErr;
    }
    out = std::make_shared<OpenFork>();
    out->fd = fd;
    out->writable = wantsWrite;
    out->path = path;
    return noErr;
}

// Sets the mark of a locked fork; past the end of file the mark stops at the end.
OSErr MoveMark(OpenFork& fork, SInt16 posMode, SInt64 offset) {
    OSErr err = noErr;
    UInt64 eof = EndOf(fork, err);
    if (err != noErr) return err;
    SInt64 base = 0;
    switch (posMode & 3) {
        case fsAtMark: return noErr;
        case fsFromStart: base = 0; break;
        case fsFromLEOF: base = SInt64(eof); break;
        case fsFromMark: base = SInt64(fork.mark); break;
    }
    if (offset > 0 && base > INT64_MAX - offset) return posErr;
    SInt64 target = base + offset;
    if (target < 0) return posErr;
    if (UInt64(target) > eof) {
        fork.mark = eof;
        return eofErr;
    }
    fork.mark = UInt64(target);
    return noErr;
}

// The 32-bit form of a 64-bit query; beyond 2 GB a 32-bit answer would lie.
OSErr Narrowed(OSErr (*query64)(SInt16, UInt64*), SInt16 refNum, SInt32* out) {
    if (!out) return paramErr;
    UInt64 value = 0;
    OSErr err = query64(refNum, &value);
    if (err != noErr) return err;
    if (value > 0x7FFFFFFF) return fsDataTooBigErr;
    *out = SInt32(value);
    return noErr;
}

}  // namespace

namespace files_internal {

void RetargetOpenForks(const std::string& fromPath, const std::string& toPath) {
    const std::string insideFrom = fromPath + "/";
    Table().ForEach([&](OpenFork& fork) {
        if (fork.path == fromPath) fork.path = toPath;
        else if (fork.path.compare(0, insideFrom.size(), insideFrom) == 0)
            fork.path = toPath + fork.path.substr(fromPath.size());  // inside a renamed folder
    });
}

void SwapOpenForkPaths(const std::string& a, const std::string& b) {
    Table().ForEach([&](OpenFork& fork) {
        if (fork.path == a) fork.path = b;
        else if (fork.path == b) fork.path = a;
    });
}

OSErr SetForkPosition(SInt16 refNum, SInt16 posMode, SInt64 offset) {
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    std::lock_guard lock(fork->mutex);
    return MoveMark(*fork, posMode, offset);
}

bool IsOpenThroughLayer(const std::string& path) {
    bool open = false;
    Table().ForEach([&](OpenFork& fork) { open = open || fork.path == path; });
    return open;
}

}  // namespace files_internal

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum) {
    if (!spec || !refNum) return paramErr;
    *refNum = 0;
    if (permission < fsCurPerm || permission > fsRdWrShPerm) return paramErr;
    if (spec->name[0] == 0) return notAFileErr;
    if (!IsValidFileName(FromPascal(spec->name))) return bdNamErr;
    std::string path = FSSpecToPath(*spec);
    if (path.empty()) return dirNFErr;
    std::shared_ptr<OpenFork> fork;
    OSErr err = OpenPath(path, permission, fork);
    if (err != noErr) return err;
    SInt16 number = Table().Add(std::move(fork));
    if (number == 0) return tmfoErr;
    *refNum = number;
    return noErr;
}

OSErr FSClose(SInt16 refNum) { return Table().Remove(refNum) ? noErr : rfNumErr; }

OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer) {
    if (!count) return paramErr;
    SInt32 wanted = *count;
    *count = 0;
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    if (wanted < 0 || (wanted > 0 && !buffer)) return paramErr;
    std::lock_guard lock(fork->mutex);
    auto bytes = static_cast<char*>(buffer);
    SInt32 done = 0;
    while (done < wanted) {
        ssize_t n = ::pread(fork->fd, bytes + done, std::size_t(wanted - done), off_t(fork->mark));
        if (n < 0) {
            if (errno == EINTR) continue;
            *count = done;
            return ErrFromErrno(errno);
        }
        if (n == 0) break;
        done += SInt32(n);
        fork->mark += UInt64(n);
    }
    *count = done;
    return done < wanted ? eofErr : noErr;
}

OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffer) {
    if (!count) return paramErr;
    SInt32 wanted = *count;
    *count = 0;
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    if (!fork->writable) return wrPermErr;
    if (wanted < 0 || (wanted > 0 && !buffer)) return paramErr;
    std::lock_guard lock(fork->mutex);
    auto bytes = static_cast<const char*>(buffer);
    SInt32 done = 0;
    while (done < wanted) {
        ssize_t n = ::pwrite(fork->fd, bytes + done, std::size_t(wanted - done), off_t(fork->mark));
        if (n < 0) {
            if (errno == EINTR) continue;
            *count = done;
            return ErrFromErrno(errno);
        }
        done += SInt32(n);
        fork->mark += UInt64(n);
    }
    *count = done;
    return noErr;
}

OSErr SetFPos(SInt16 refNum, SInt16 posMode, SInt32 posOffset) {
    return SetForkPosition(refNum, posMode, posOffset);
}

OSErr SetFPos64(SInt16 refNum, UInt64 position) {
    if (position > UInt64(INT64_MAX)) return Table().Find(refNum) ? OSErr(posErr) : OSErr(rfNumErr);
    return SetForkPosition(refNum, fsFromStart, SInt64(position));
}

OSErr GetFPos64(SInt16 refNum, UInt64* position) {
    if (!position) return paramErr;
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    std::lock_guard lock(fork->mutex);
    *position = fork->mark;
    return noErr;
}

OSErr GetFPos(SInt16 refNum, SInt32* filePos) { return Narrowed(GetFPos64, refNum, filePos); }

OSErr GetEOF64(SInt16 refNum, UInt64* logEOF) {
    if (!logEOF) return paramErr;
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    OSErr err = noErr;
    *logEOF = EndOf(*fork, err);
    return err;
}

OSErr GetEOF(SInt16 refNum, SInt32* logEOF) { return Narrowed(GetEOF64, refNum, logEOF); }

OSErr SetEOF(SInt16 refNum, SInt32 logEOF) {
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    if (!fork->writable) return wrPermErr;
    if (logEOF < 0) return paramErr;
    std::lock_guard lock(fork->mutex);
    if (::ftruncate(fork->fd, off_t(logEOF)) != 0) return ErrFromErrno(errno);
    if (fork->mark > UInt64(logEOF)) fork->mark = UInt64(logEOF);
    return noErr;
}

OSErr FSFlushFork(SInt16 refNum) {
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    std::lock_guard lock(fork->mutex);
    return FlushWrittenFile(fork->fd) ? OSErr(noErr) : ErrFromErrno(errno);
}

OSErr GetFSSpecOfRefNum(SInt16 refNum, FSSpec* spec) {
    if (!spec) return paramErr;
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    return FSSpecFromPath(Table().PathOf(*fork), spec);
}

OSErr GetForkIdentity(SInt16 refNum, ForkIdentity* identity) {
    if (!identity) return paramErr;
    auto fork = Table().Find(refNum);
    if (!fork) return rfNumErr;
    struct stat st{};
    if (::fstat(fork->fd, &st) != 0) return ErrFromErrno(errno);
    identity->device = UInt64(st.st_dev);
    identity->inode = UInt64(st.st_ino);
    identity->size = SInt64(st.st_size);
    return noErr;
}
