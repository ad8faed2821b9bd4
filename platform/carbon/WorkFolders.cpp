// The hidden folders that saves work in beside the files they replace, and
// the atomic replacement of a single file through one.
//
// A work folder is made by mkdir (so it was empty when it was made), locked by
// its saver for as long as the save runs, and marked as a save's at once by a
// marker inside it, under a name longer than any a save puts there: a
// symbolic link whose target is a fixed text (made in one step, and taking no
// room of its own on common file systems, so that a save onto a nearly full
// disk needs no more than before), or, where the file system has no links, a
// file holding that text. A folder that only carries the name is not a work
// folder: the clean-up after crashed saves (SaveLeftovers.cpp) goes by the marker.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "FilesInternal.h"

namespace files_internal {
namespace {

constexpr std::string_view kStagingPrefix = ".dorvu-save-";
constexpr std::string_view kMarkerName =
    ".dorvu-save-marker.a-save-is-using-this-folder.longer-than-any-file-name-it-holds";
constexpr std::string_view kMarkerText = "Dorvu save work folder";
constexpr unsigned kFolderAttempts = 100;
// The longest name a save puts in a work folder: ".#" + "._" + a 63-byte name.
static_assert(kMarkerName.size() > 2 + 2 + 63);

bool WriteAllBytes(int fd, const UInt8* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// What the marker at path holds (at most one byte more than the marker text);
// false when there is no regular file there.
bool ReadMarker(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[kMarkerText.size() + 1];
    ssize_t n = 0;
    if (ok) {
        do n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        ok = n >= 0;
    }
    ::close(fd);
    if (ok) text.assign(buffer, std::size_t(n));
    return ok;
}

// The work folders this process holds: a file written inside one (a staged
// file's sidecar) is replaced through that folder itself.
std::mutex gHeldMutex;
std::vector<std::string> gHeld;

void Hold(const std::string& path) {
    std::lock_guard lock(gHeldMutex);
    gHeld.push_back(path);
}

void LetGo(const std::string& path) {
    std::lock_guard lock(gHeldMutex);
    std::erase(gHeld, path);
}

bool Held(const std::string& path) {
    std::lock_guard lock(gHeldMutex);
    return std::find(gHeld.begin(), gHeld.end(), path) != gHeld.end();
}

}  // namespace

std::string StagingFolderName(unsigned attempt) {
    return std::string(kStagingPrefix) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

bool IsStagingFolderName(const std::string& name) {
    if (!name.starts_with(kStagingPrefix) || name.find('/') != std::string::npos) return false;
    const std::size_t dash = name.find('-', kStagingPrefix.size());
    auto digits = [&](std::size_t from, std::size_t to) {
        if (from >= to) return false;
        for (std::size_t i = from; i < to; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    return dash != std::string::npos && digits(kStagingPrefix.size(), dash) && digits(dash + 1, name.size());
}

pid_t StagingFolderProcess(const std::string& name) {
    return pid_t(std::strtol(name.c_str() + kStagingPrefix.size(), nullptr, 10));
}

bool IsMarkedWorkFolder(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const std::string marker = JoinPath(path, std::string(kMarkerName));
    char target[kMarkerText.size() + 1];
    const ssize_t length = ::readlink(marker.c_str(), target, sizeof target);
    if (length >= 0) return std::string_view(target, std::size_t(length)) == kMarkerText;
    std::string text;
    if (!ReadMarker(marker, text)) return false;
    if (text == kMarkerText) return true;
    // A saver that stopped while writing its marker left it short, and
    // nothing else: the folder holds nothing but the start of that text.
    std::vector<std::string> names;
    return kMarkerText.starts_with(text) && ListNames(path, names) && names.size() == 1;
}

WorkFolder::~WorkFolder() { Remove(); }

OSErr WorkFolder::Make(const std::string& parent) {
    Remove();
    std::string made;
    for (unsigned attempt = 0; attempt < kFolderAttempts && made.empty(); ++attempt) {
        const std::string candidate = JoinPath(parent, StagingFolderName(attempt));
        if (::mkdir(candidate.c_str(), 0777) == 0) {
            made = candidate;
        } else if (errno != EEXIST) {
            return ErrFromErrno(errno);
        }
    }
    if (made.empty()) return dupFNErr;
    mPath = made;
    Hold(mPath);
    mLock = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A clean-up that looks at the new folder holds its lock only for that look.
    OSErr err = mLock >= 0 && ::flock(mLock, LOCK_EX) == 0 ? OSErr(noErr) : ErrFromErrno(errno);
    const std::string marker = JoinPath(made, std::string(kMarkerName));
    if (err == noErr && ::symlink(std::string(kMarkerText).c_str(), marker.c_str()) != 0) {
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {  // no links on this file system
            const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 || !WriteAllBytes(fd, reinterpret_cast<const UInt8*>(kMarkerText.data()), kMarkerText.size()))
                err = ErrFromErrno(errno);
            if (fd >= 0) ::close(fd);
        } else {
            err = ErrFromErrno(errno);
        }
    }
    if (err != noErr) Remove();
    return err;
}

void WorkFolder::Remove() {
    if (!mPath.empty()) RemoveFolderAndFiles(mPath);
    Leave();
}

void WorkFolder::Leave() {
    if (!mPath.empty()) LetGo(mPath);
    mPath.clear();
    if (mLock >= 0) ::close(mLock);
    mLock = -1;
}

bool ListNames(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const bool listed = errno == 0;
    ::closedir(dir);
    return listed;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    ListNames(folder, names);
    return names;
}

void RemoveFolderAndFiles(const std::string& folder) {
    // The marker goes last, and only when everything else went: a folder
    // left behind half emptied is still known for a save's.
    const std::string marker(kMarkerName);
    std::vector<std::string> names;
    bool emptied = ListNames(folder, names);
    for (const std::string& name : names)
        if (name != marker && ::unlink(JoinPath(folder, name).c_str()) != 0) emptied = false;
    if (emptied && (::unlink(JoinPath(folder, marker).c_str()) == 0 || errno == ENOENT)) ::rmdir(folder.c_str());
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = FlushWrittenFile(fd);
    ::close(fd);
    return synced;
}

OSErr ReplaceFileThrough(const std::string& workFolder, const std::string& path, const std::vector<UInt8>& bytes) {
    const std::string temp = JoinPath(workFolder, ".#" + NameOf(path));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return ErrFromErrno(errno);
    bool ok = WriteAllBytes(fd, bytes.data(), bytes.size()) && FlushWrittenFile(fd);
    int err = ok ? 0 : errno;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);  // after the flush, what close could report is already known
    if (!ok) return ErrFromErrno(err ? err : EIO);
    SyncFolder(ParentOf(path));  // best effort: makes the rename itself durable
    return noErr;
}

OSErr ReplaceFileAtomically(const std::string& path, const std::vector<UInt8>& bytes) {
    if (Held(ParentOf(path))) return ReplaceFileThrough(ParentOf(path), path, bytes);
    WorkFolder work;
    const OSErr err = work.Make(ParentOf(path));
    return err != noErr ? err : ReplaceFileThrough(work.Path(), path, bytes);
}

}  // namespace files_internal
