// Volumes, catalog information, folder listings and the standard folders.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AppleDouble.h"
#include "Files.h"
#include "FilesInternal.h"

using namespace files_internal;

namespace {

std::string FolderOfDirID(SInt32 dirID) {
    if (dirID == 0) {
        SInt16 vRefNum = 0;
        HGetVol(nullptr, &vRefNum, &dirID);
    }
    return PathForDirID(dirID);
}

// The folder where path's file system is mounted: the highest ancestor on the same device.
std::string MountPointOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return "/";
    std::string current = path;
    while (current != "/") {
        std::string parent = ParentOf(current);
        struct stat parentSt{};
        if (::stat(parent.c_str(), &parentSt) != 0 || parentSt.st_dev != st.st_dev) break;
        current = parent;
    }
    return current;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    struct passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

// Absolute environment paths only: a relative XDG value is ignored, as the XDG rules say.
std::string EnvFolder(const char* variable, const std::string& fallback) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : fallback;
}

std::string StandardFolderPath(OSType folderType) {
    switch (folderType) {
        case kPreferencesFolderType: return EnvFolder("XDG_CONFIG_HOME", HomeFolder() + "/.config");
        case kTemporaryFolderType: return EnvFolder("TMPDIR", "/tmp");
        case kDesktopFolderType: return HomeFolder() + "/Desktop";
        case kDocumentsFolderType: return HomeFolder() + "/Documents";
        default: return {};
    }
}

OSErr MakeFolders(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? OSErr(noErr) : OSErr(dirNFErr);
    if (path != "/") {
        OSErr err = MakeFolders(ParentOf(path));
        if (err != noErr) return err;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return ErrFromErrno(errno);
    return noErr;
}

// Names a folder listing shows: no dot files (so no "._" sidecars) and only
// names a spec can hold.
std::vector<std::string> ListedNames(const std::string& folder, OSErr& err) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        err = ErrFromErrno(errno);
        return names;
    }
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !IsValidFileName(name)) continue;
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());  // stable indexes between calls
    err = noErr;
    return names;
}

// The length of the file's resource fork as the catalog tells it, without
// judging its contents. A sidecar that is there but cannot be read (cut short,
// damaged, not a regular file) still counts as a fork, of the sidecar's own
// size: whoever opens the fork then meets the damage and says so, rather than
// taking the file for one without resources and later saving over what is left.
UInt32 ResourceForkLengthOf(const std::string& path) {
    std::shared_ptr<const AppleDoubleContents> contents;
    if (ReadSharedSidecar(path, contents) == noErr)
        return UInt32(std::min<std::size_t>(contents->resourceFork.size(), 0xFFFFFFFFu));
    struct stat sidecar{};
    if (::lstat(SidecarPathOf(path).c_str(), &sidecar) != 0) return 0;
    return UInt32(std::clamp<UInt64>(UInt64(sidecar.st_size), 1, 0xFFFFFFFFu));
}

}  // namespace

OSErr PBHGetVInfo(SInt16 /*vRefNum*/, SInt32 dirID, HVolumeInfo* info) {
    if (!info) return paramErr;
    std::string folder = FolderOfDirID(dirID);
    if (folder.empty()) return nsvErr;
    struct statvfs fs{};
    if (::statvfs(folder.c_str(), &fs) != 0) return ErrFromErrno(errno);
    HVolumeInfo made;
    std::string mount = MountPointOf(folder);
    std::string name = mount == "/" ? std::string("/") : NameOf(mount);
    ToPascal(name.substr(0, 255), made.name, sizeof made.name);
    made.vRefNum = kLocalVolumeRefNum;
    if (fs.f_flag & ST_RDONLY) made.attributes |= kVolumeHardwareLockBit;
    if (::access(folder.c_str(), W_OK) != 0) made.attributes |= kVolumeSoftwareLockBit;
    made.freeBytes = UInt64(fs.f_bavail) * UInt64(fs.f_frsize);
    *info = made;
    return noErr;
}

bool IsVolumeLocked(const FSSpec& spec) {
    std::string path = FSSpecToPath(spec);
    if (path.empty()) return true;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return ::access(path.c_str(), W_OK) != 0;
    return ::access(ParentOf(path).c_str(), W_OK) != 0;
}

OSErr PBGetCatInfo(const FSSpec* spec, CatInfo* info) {
    if (!spec || !info) return paramErr;
    std::string path = FSSpecToPath(*spec);
    if (path.empty()) return dirNFErr;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return ErrFromErrno(errno);
    CatInfo made;
    made.parID = spec->parID;
    made.modificationDate = MacSecondsFromUnix(st.st_mtime);
    if (S_ISDIR(st.st_mode)) {
        made.isFolder = true;
        made.dirID = DirIDForPath(path);
    } else {
        OSErr err = FSpGetFInfo(spec, &made.finderInfo);
        if (err != noErr) return err;
        made.dataForkLength = UInt32(std::min<UInt64>(UInt64(st.st_size), 0xFFFFFFFFu));
        made.resourceForkLength = ResourceForkLengthOf(path);
    }
    *info = made;
    return noErr;
}

OSErr GetIndexedFolderEntry(SInt32 dirID, SInt16 index, FSSpec* spec, bool* isFolder) {
    if (!spec || index < 1) return paramErr;
    std::string folder = FolderOfDirID(dirID);
    if (folder.empty()) return dirNFErr;
    OSErr err = noErr;
    std::vector<std::string> names = ListedNames(folder, err);
    if (err != noErr) return err;
    if (std::size_t(index) > names.size()) return fnfErr;
    std::string path = JoinPath(folder, names[std::size_t(index) - 1]);
    err = FSSpecFromPath(path, spec);
    if (err != noErr) return err;
    if (isFolder) {
        struct stat st{};
        *isFolder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return noErr;
}

OSErr FindFolder(SInt16 /*vRefNum*/, OSType folderType, Boolean createFolder, SInt16* foundVRefNum,
                 SInt32* foundDirID) {
    std::string path = StandardFolderPath(folderType);
    if (path.empty()) return fnfErr;
    path = NormalisePath(path);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (!createFolder) return fnfErr;
        OSErr err = MakeFolders(path);
        if (err != noErr) return err;
    } else if (!S_ISDIR(st.st_mode)) {
        return dirNFErr;
    }
    if (foundVRefNum) *foundVRefNum = kLocalVolumeRefNum;
    if (foundDirID) *foundDirID = DirIDForPath(path);
    return noErr;
}
