// Whole-file calls: create, delete, rename, exchange, Finder info, folders.
// Each carries the file's sidecar along with it.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "AppleDouble.h"
#include "Endian.h"
#include "Files.h"
#include "FilesInternal.h"

using namespace files_internal;

namespace {

// The path of a spec that names a file or folder (not a volume's root).
OSErr PathOfNamed(const FSSpec* spec, std::string& path) {
    if (!spec) return paramErr;
    if (spec->name[0] == 0) return bdNamErr;
    if (!IsValidFileName(FromPascal(spec->name))) return bdNamErr;
    path = FSSpecToPath(*spec);
    return path.empty() ? OSErr(dirNFErr) : OSErr(noErr);
}

// The path of a spec that names an existing file; folders have no file info,
// and named pipes, devices and sockets are not files of ours (never opened,
// not even to learn their type).
OSErr PathOfExistingFile(const FSSpec* spec, std::string& path) {
    OSErr err = PathOfNamed(spec, path);
    if (err != noErr) return err;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return ErrFromErrno(errno);
    if (S_ISDIR(st.st_mode)) return fnfErr;
    return S_ISREG(st.st_mode) ? OSErr(noErr) : OSErr(notAFileErr);
}

bool Exists(const std::string& path, struct stat* st = nullptr) {
    struct stat local{};
    return ::lstat(path.c_str(), st ? st : &local) == 0;
}

OSErr RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return noErr;
    if (errno != EINVAL && errno != ENOSYS) return ErrFromErrno(errno);
    // File systems without the flag: check, then rename.
    if (Exists(to)) return dupFNErr;
    return ::rename(from.c_str(), to.c_str()) == 0 ? OSErr(noErr) : ErrFromErrno(errno);
}

OSErr Exchange(const std::string& a, const std::string& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return noErr;
    if (errno != EINVAL && errno != ENOSYS) return ErrFromErrno(errno);
    // File systems without the flag: three renames through a hidden name.
    std::string temp = JoinPath(ParentOf(a), ".#exchange." + std::to_string(::getpid()) + "." + NameOf(a));
    if (::rename(a.c_str(), temp.c_str()) != 0) return ErrFromErrno(errno);
    if (::rename(b.c_str(), a.c_str()) != 0) {
        int err = errno;
        ::rename(temp.c_str(), a.c_str());
        return ErrFromErrno(err);
    }
    return ::rename(temp.c_str(), b.c_str()) == 0 ? OSErr(noErr) : ErrFromErrno(errno);
}

// The Finder type a sound file's or a SampleCell instrument's own header
// declares, or '????'.
OSType InferTypeFromHeader(const std::string& path) {
    UInt8 header[12] = {};
    OSErr err = noErr;
    int fd = OpenRegularFile(path, O_RDONLY, err);
    if (fd < 0) return kUnknownType;
    ssize_t n = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    if (n != ssize_t(sizeof header)) return kUnknownType;
    OSType container = endian::LoadBE32(header);
    OSType form = endian::LoadBE32(header + 8);
    if (container == FourCC("FORM") && (form == FourCC("AIFF") || form == FourCC("AIFC"))) return form;
    if (container == FourCC("FORM") && form == FourCC("SCin")) return form;  // a SampleCell instrument
    if (container == FourCC("RIFF") && form == FourCC("WAVE")) return form;
    return kUnknownType;
}

}  // namespace

OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode /*scriptTag*/) {
    return CreateWithFork(spec, creator, fileType, {});
}

namespace files_internal {

OSErr CreateWithFork(const FSSpec* spec, OSType creator, OSType fileType, const std::vector<UInt8>& fork) {
    std::string path;
    OSErr err = PathOfNamed(spec, path);
    if (err != noErr) return err;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return ErrFromErrno(errno);
    ::close(fd);
    // A fresh sidecar: a stale one left by another tool must not lend its fork.
    AppleDoubleContents contents;
    contents.hasFinderInfo = true;
    contents.finderInfo.fdType = fileType;
    contents.finderInfo.fdCreator = creator;
    contents.resourceFork = fork;
    err = WriteSidecar(path, contents);
    if (err != noErr) ::unlink(path.c_str());
    return err;
}

}  // namespace files_internal

OSErr FSpDirCreate(const FSSpec* spec, ScriptCode /*scriptTag*/, SInt32* createdDirID) {
    std::string path;
    OSErr err = PathOfNamed(spec, path);
    if (err != noErr) return err;
    if (::mkdir(path.c_str(), 0777) != 0) return ErrFromErrno(errno);
    if (createdDirID) *createdDirID = DirIDForPath(path);
    return noErr;
}

OSErr FSpDelete(const FSSpec* spec) {
    std::string path;
    OSErr err = PathOfNamed(spec, path);
    if (err != noErr) return err;
    struct stat st{};
    if (!Exists(path, &st)) return fnfErr;
    if (S_ISDIR(st.st_mode)) return ::rmdir(path.c_str()) == 0 ? OSErr(noErr) : ErrFromErrno(errno);
    if (IsOpenThroughLayer(path)) return fBsyErr;
    if (::unlink(path.c_str()) != 0) return ErrFromErrno(errno);
    ::unlink(SidecarPathFor(path).c_str());  // absent is fine
    return noErr;
}

OSErr FSpRename(const FSSpec* spec, ConstStr255Param newName) {
    std::string path;
    OSErr err = PathOfNamed(spec, path);
    if (err != noErr) return err;
    std::string name = FromPascal(newName);
    if (!IsValidFileName(name)) return bdNamErr;
    std::string target = JoinPath(ParentOf(path), name);
    if (target == path) return noErr;
    if (!Exists(path)) return fnfErr;
    err = RenameNoReplace(path, target);
    if (err != noErr) return err;
    std::string fromSidecar = SidecarPathFor(path);
    std::string toSidecar = SidecarPathFor(target);
    if (Exists(fromSidecar)) {
        if (::rename(fromSidecar.c_str(), toSidecar.c_str()) != 0) {
            int sidecarErr = errno;
            ::rename(target.c_str(), path.c_str());  // undo: file and sidecar stay together
            return ErrFromErrno(sidecarErr);
        }
    } else {
        ::unlink(toSidecar.c_str());  // a stale sidecar must not attach itself to the file
    }
    RetargetOpenForks(path, target);
    MoveFolderIDs(path, target);
    return noErr;
}

OSErr FSpExchangeFiles(const FSSpec* a, const FSSpec* b) {
    std::string pathA, pathB;
    OSErr err = PathOfNamed(a, pathA);
    if (err == noErr) err = PathOfNamed(b, pathB);
    if (err != noErr) return err;
    struct stat stA{}, stB{};
    if (!Exists(pathA, &stA) || !Exists(pathB, &stB)) return fnfErr;
    if (S_ISDIR(stA.st_mode) || S_ISDIR(stB.st_mode)) return notAFileErr;
    if (stA.st_dev != stB.st_dev) return diffVolErr;
    err = Exchange(pathA, pathB);
    if (err != noErr) return err;
    std::string sidecarA = SidecarPathFor(pathA), sidecarB = SidecarPathFor(pathB);
    bool hasA = Exists(sidecarA), hasB = Exists(sidecarB);
    int sidecarResult = 0;
    if (hasA && hasB) sidecarResult = Exchange(sidecarA, sidecarB) == noErr ? 0 : -1;
    else if (hasA) sidecarResult = ::rename(sidecarA.c_str(), sidecarB.c_str());
    else if (hasB) sidecarResult = ::rename(sidecarB.c_str(), sidecarA.c_str());
    if (sidecarResult != 0) {
        Exchange(pathA, pathB);  // undo: each file keeps its own sidecar
        return ioErr;
    }
    SwapOpenForkPaths(pathA, pathB);
    return noErr;
}

OSErr FSpGetFInfo(const FSSpec* spec, FInfo* info) {
    if (!info) return paramErr;
    std::string path;
    OSErr err = PathOfExistingFile(spec, path);
    if (err != noErr) return err;
    // Finder info without type and creator (macOS writes such for files that
    // only have a fork) says nothing: the data fork's header speaks instead.
    if (ReadFinderInfoOf(path, *info) && (info->fdType != 0 || info->fdCreator != 0)) return noErr;
    *info = FInfo{};
    info->fdType = InferTypeFromHeader(path);
    info->fdCreator = kUnknownType;
    return noErr;
}

OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* info) {
    if (!info) return paramErr;
    std::string path;
    OSErr err = PathOfExistingFile(spec, path);
    if (err != noErr) return err;
    return WriteFinderInfoOf(path, *info);
}
