// Saving both forks as one (see StagedSave.h): the staging folder, the save
// stamp, the commit's two renames and the finishing of a save cut between them.
#include "StagedSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "AppleDouble.h"
#include "Endian.h"
#include "FilesInternal.h"

using namespace files_internal;

namespace {

// The stamp entry: 'DSV1', the data fork's length and FNV-1a hash (8 bytes
// each, big-endian), then the staging folder's name as a Pascal string.
constexpr UInt32 kStampFormat = 0x44535631;  // 'DSV1'
constexpr std::size_t kStampFixedSize = 4 + 8 + 8 + 1;

struct SaveStamp {
    UInt64 length = 0;
    UInt64 hash = 0;
    std::string staging;
};

void StoreBE64(UInt8* p, UInt64 value) {
    endian::StoreBE32(p, UInt32(value >> 32));
    endian::StoreBE32(p + 4, UInt32(value));
}

UInt64 LoadBE64(const UInt8* p) { return (UInt64(endian::LoadBE32(p)) << 32) | endian::LoadBE32(p + 4); }

std::vector<UInt8> EncodeStamp(const SaveStamp& stamp) {
    std::vector<UInt8> bytes(kStampFixedSize + stamp.staging.size());
    endian::StoreBE32(bytes.data(), kStampFormat);
    StoreBE64(bytes.data() + 4, stamp.length);
    StoreBE64(bytes.data() + 12, stamp.hash);
    bytes[20] = UInt8(stamp.staging.size());
    stamp.staging.copy(reinterpret_cast<char*>(bytes.data() + kStampFixedSize), stamp.staging.size());
    return bytes;
}

// False for a stamp of another format or one cut short: such a pair is not judged.
bool DecodeStamp(const std::vector<UInt8>& bytes, SaveStamp& stamp) {
    if (bytes.size() < kStampFixedSize || endian::LoadBE32(bytes.data()) != kStampFormat) return false;
    const std::size_t nameLength = bytes[20];
    if (bytes.size() < kStampFixedSize + nameLength) return false;
    stamp.length = LoadBE64(bytes.data() + 4);
    stamp.hash = LoadBE64(bytes.data() + 12);
    stamp.staging.assign(reinterpret_cast<const char*>(bytes.data() + kStampFixedSize), nameLength);
    return true;
}

// Length and FNV-1a hash of the regular file at path; false when it cannot be read.
bool HashFile(const std::string& path, UInt64& length, UInt64& hash) {
    OSErr err = noErr;
    const int fd = OpenRegularFile(path, O_RDONLY, err);
    if (fd < 0) return false;
    length = 0;
    hash = 0xcbf29ce484222325ull;
    UInt8 buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) hash = (hash ^ buffer[i]) * 0x100000001b3ull;
        length += UInt64(n);
    }
    ::close(fd);
    return ok;
}

bool Matches(const std::string& path, const SaveStamp& stamp) {
    UInt64 length = 0, hash = 0;
    return HashFile(path, length, hash) && length == stamp.length && hash == stamp.hash;
}

bool SyncFile(const std::string& path) {
    OSErr err = noErr;
    const int fd = OpenRegularFile(path, O_RDONLY, err);
    if (fd < 0) return false;
    const bool synced = FlushWrittenFile(fd);
    ::close(fd);
    return synced;
}

// A descriptor holding the staging folder's lock, or -1 when another saver holds it.
int LockFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Moves folder/staging/name over folder/name when the stamp of folder/._name
// names that staging folder and only the staged data fork matches it.
OSErr FinishFrom(const std::string& folder, const std::string& name, const SaveStamp& stamp) {
    if (!IsStagingFolderName(stamp.staging)) return forkPairErr;
    const std::string staged = JoinPath(JoinPath(folder, stamp.staging), name);
    if (!Matches(staged, stamp)) return forkPairErr;
    if (::rename(staged.c_str(), JoinPath(folder, name).c_str()) != 0) return ErrFromErrno(errno);
    SyncFolder(folder);
    return noErr;
}

// The stamp of path's sidecar, when it has one of a known format.
bool StampOf(const std::string& path, SaveStamp& stamp) {
    std::shared_ptr<const AppleDoubleContents> contents;
    return ReadSharedSidecar(path, contents) == noErr && DecodeStamp(contents->saveStamp, stamp);
}

// Stamps the staged sidecar with the staged data fork it belongs to.
OSErr StampStagedSidecar(const std::string& stagedData, const std::string& workFolder) {
    SaveStamp stamp;
    stamp.staging = NameOf(workFolder);
    AppleDoubleContents contents;
    OSErr err = HashFile(stagedData, stamp.length, stamp.hash) ? ReadSidecar(stagedData, contents) : OSErr(ioErr);
    if (err != noErr) return err;
    contents.saveStamp = EncodeStamp(stamp);
    return ReplaceFileThrough(workFolder, SidecarPathFor(stagedData), BuildAppleDouble(contents));
}

// The old sidecar, kept until the new data fork is in place so that it can
// be put back: as a second link in the work folder, which a full disk cannot
// stop from going back, or, where the file system has no hard links, its bytes.
struct KeptSidecar {
    enum class How { None, Linked, Bytes } how = How::None;
    std::string link;
    std::vector<UInt8> bytes;
};

OSErr KeepSidecar(const std::string& sidecar, const std::string& workFolder, KeptSidecar& kept) {
    struct stat st{};
    if (::lstat(sidecar.c_str(), &st) != 0) return errno == ENOENT ? OSErr(noErr) : ErrFromErrno(errno);
    kept.link = JoinPath(workFolder, ".#old" + NameOf(sidecar));
    if (::link(sidecar.c_str(), kept.link.c_str()) == 0) {
        kept.how = KeptSidecar::How::Linked;
        return noErr;
    }
    const OSErr err = ReadWholeRegularFile(sidecar, kept.bytes);
    if (err == noErr) kept.how = KeptSidecar::How::Bytes;
    return err == fnfErr ? OSErr(noErr) : err;
}

bool PutBack(const KeptSidecar& kept, const std::string& sidecar, const std::string& workFolder) {
    switch (kept.how) {
        case KeptSidecar::How::Linked: return ::rename(kept.link.c_str(), sidecar.c_str()) == 0;
        case KeptSidecar::How::Bytes: return ReplaceFileThrough(workFolder, sidecar, kept.bytes) == noErr;
        case KeptSidecar::How::None: break;
    }
    return ::unlink(sidecar.c_str()) == 0;
}

}  // namespace

namespace files_internal {

void FinishSavesStagedIn(const std::string& folder, const std::string& staging) {
    for (const std::string& name : NamesIn(JoinPath(folder, staging))) {
        if (name.starts_with("._") || name.starts_with(".#")) continue;
        SaveStamp stamp;
        const std::string path = JoinPath(folder, name);
        if (StampOf(path, stamp) && stamp.staging == staging && !Matches(path, stamp)) FinishFrom(folder, name, stamp);
    }
}

}  // namespace files_internal

StagedSave::StagedSave(const FSSpec& file) : mStaging(std::make_unique<WorkFolder>()) {
    const std::string path = FSSpecToPath(file);
    if (!path.empty()) mTarget = FollowFileLink(path);
}

StagedSave::~StagedSave() { Abandon(); }

void StagedSave::Abandon() { mStaging->Remove(); }

bool StagedSave::Replaces() const {
    struct stat st{};
    return !mTarget.empty() && ::lstat(mTarget.c_str(), &st) == 0;
}

OSErr StagedSave::Begin(FSSpec* staged) {
    if (!staged) return paramErr;
    if (mTarget.empty()) return dirNFErr;
    Abandon();
    mLeftToFinish = false;
    const std::string folder = ParentOf(mTarget);
    CleanSaveLeftovers(folder);
    OSErr err = mStaging->Make(folder);
    if (err == noErr) err = FSSpecFromPath(JoinPath(mStaging->Path(), NameOf(mTarget)), staged);
    if (err != noErr) Abandon();
    return err;
}

OSErr StagedSave::Commit() {
    if (!mStaging->Made()) return paramErr;
    const std::string folder = ParentOf(mTarget);
    const std::string work = mStaging->Path();
    const std::string stagedData = JoinPath(work, NameOf(mTarget));
    const std::string sidecar = SidecarPathFor(mTarget);

    // The new sidecar says which data fork belongs to it; everything staged is on disk first.
    OSErr err = StampStagedSidecar(stagedData, work);
    if (err == noErr && !(SyncFile(stagedData) && SyncFolder(work) && SyncFolder(folder))) err = ioErr;
    KeptSidecar kept;
    if (err == noErr) err = KeepSidecar(sidecar, work, kept);
    if (err != noErr) {
        Abandon();
        return err;
    }

    if (::rename(SidecarPathFor(stagedData).c_str(), sidecar.c_str()) != 0) {
        err = ErrFromErrno(errno);
        Abandon();
        return err;
    }
    SyncFolder(folder);
    if (::rename(stagedData.c_str(), mTarget.c_str()) != 0) {
        err = ErrFromErrno(errno);
        if (PutBack(kept, sidecar, work)) {
            SyncFolder(folder);
            Abandon();
        } else {
            mLeftToFinish = true;  // the staged data fork finishes the save at the next open
            mStaging->Leave();
        }
        return err;
    }
    SyncFolder(folder);
    Abandon();
    SyncFolder(folder);
    return noErr;
}
OSErr FinishInterruptedSave(const FSSpec& spec) {
    const std::string named = FSSpecToPath(spec);
    if (named.empty()) return noErr;  // the open says what is wrong with the spec
    const std::string path = FollowFileLink(named);
    // A save moves the sidecar in while the old data fork is still there:
    // without a data fork to judge, the open says what is wrong.
    SaveStamp stamp;
    if (!IsRegularFile(path) || !StampOf(path, stamp) || Matches(path, stamp)) return noErr;
    const std::string folder = ParentOf(path);
    const std::string staging = JoinPath(folder, stamp.staging);
    struct stat st{};
    if (!IsStagingFolderName(stamp.staging) || ::lstat(staging.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return forkPairErr;
    const int lock = LockFolder(staging);
    if (lock < 0) return fBsyErr;  // its saver is still at work
    const OSErr err = FinishFrom(folder, NameOf(path), stamp);
    if (err == noErr) RemoveFolderAndFiles(staging);
    ::close(lock);
    return err;
}
