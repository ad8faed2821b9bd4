// Paths, names, the directory-ID registry and FSSpec construction.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Files.h"
#include "FilesInternal.h"

namespace files_internal {

// Maps errno values to the nearest File Manager result; 0 gives noErr and any value not listed
// gives ioErr. EWOULDBLOCK counts as a permission refusal, alongside EACCES, EPERM and EROFS.
OSErr ErrFromErrno(int err) {
    switch (err) {
        case 0: return noErr;
        case ENOENT: return fnfErr;
        case ENOTDIR: return dirNFErr;
        case EEXIST: return dupFNErr;
        case EACCES:
        case EPERM:
        case EROFS:
        case EWOULDBLOCK: return permErr;
        case EBUSY:
        case ENOTEMPTY: return fBsyErr;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return dskFulErr;
        case ENAMETOOLONG: return bdNamErr;
        case EMFILE:
        case ENFILE: return tmfoErr;
        case EISDIR: return notAFileErr;
        case ENOMEM: return memFullErr;
        case EINVAL: return paramErr;
        default: return ioErr;
    }
}

// A null pointer gives an empty string. Otherwise the length byte text[0] says how many of the
// following bytes are taken, so the bytes 3,'a','b','c' give "abc".
std::string FromPascal(ConstStr255Param text) {
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool ToPascal(const std::string& text, unsigned char* out, std::size_t capacity) {
    // capacity counts the length byte, so a 64-byte Str63 takes at most 63 characters. The 255
    // limit is what one length byte can count. On false, out is not touched.
    if (capacity == 0 || text.size() > capacity - 1 || text.size() > 255) return false;
    out[0] = static_cast<unsigned char>(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    return true;
}

bool IsValidFileName(const std::string& name) {
    // 63 bytes is the room in an FSSpec name. Refusing "/", ".", ".." and NUL keeps a name joined
    // onto a folder from naming the parent or a deeper path.
    if (name.empty() || name.size() > 63 || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string ParentOf(const std::string& path) {
    auto slash = path.rfind('/');
    // A path with no slash at all also gives "/".
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty name stands for the folder itself, so a spec with an empty name maps to its
    // folder's path. Example: "/" and "a" give "/a", with no doubled slash.
    if (name.empty()) return folder;
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

namespace {

// True when path is already what NormalisePath makes of it: "/" or slash-led
// names, none empty, "." or "..", and no slash at the end.
bool IsNormalPath(const std::string& path) {
    if (path == "/") return true;
    if (path.empty() || path[0] != '/' || path.back() == '/') return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::size_t length = end - start;
        if (length == 0) return false;
        // Rejects a part that is exactly "." or "..": "/a/./b" is not normal, but "/a/.x" is.
        if (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.'))) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string NormalisePath(const std::string& absolutePath) {
    // Most paths come normal already (from specs and from records this layer
    // wrote): they are kept as they are, without taking them apart.
    if (IsNormalPath(absolutePath)) return absolutePath;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The test uses <= so that the last part is read too, even when it is empty after a trailing
    // slash.
    while (start <= absolutePath.size()) {
        auto end = absolutePath.find('/', start);
        if (end == std::string::npos) end = absolutePath.size();
        std::string part = absolutePath.substr(start, end - start);
        if (part == "..") {
            // ".." drops the part before it and is dropped itself at the root, so "/../a" gives
            // "/a". Symbolic links are not consulted.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& part : parts) out += "/" + part;
    // Example: "/a//b/../c/" leaves the parts a and c and gives "/a/c"; when no part is left, the
    // result is "/".
    return out.empty() ? "/" : out;
}

UInt32 MacSecondsFromUnix(long long unixSeconds) {
    constexpr long long kUnixEpochIn1904 = 2082844800LL;  // 1970-01-01 counted from 1904-01-01
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // The local UTC offset at that moment is added, so the Mac date reads as local wall-clock
    // time. If localtime_r fails, the offset is 0 (UTC). Example: Unix 0 at UTC+1 gives 2082844800
    // + 3600.
    long long offset = localtime_r(&t, &local) ? local.tm_gmtoff : 0;
    return static_cast<UInt32>(unixSeconds + kUnixEpochIn1904 + offset);
}

}  // namespace files_internal

using namespace files_internal;

namespace {

constexpr SInt32 kRootDirID = 2;      // the Mac's number for a volume's root folder
// New folders are numbered from 100 upward, so no registered ID equals kRootDirID.
constexpr SInt32 kFirstFolderID = 100;

// The two maps are inverses of each other and change only together under mMutex. "/" is never
// stored: it always has ID 2.
class DirectoryRegistry {
public:
    // The path must already be normalised, so that "/a/" and "/a" share one ID. A known path keeps
    // its ID; a new one takes the next number, and IDs are never removed.
    SInt32 IDFor(const std::string& normalisedPath) {
        std::lock_guard lock(mMutex);
        if (normalisedPath == "/") return kRootDirID;
        auto found = mIDs.find(normalisedPath);
        if (found != mIDs.end()) return found->second;
        SInt32 id = mNextID++;
        mIDs.emplace(normalisedPath, id);
        mPaths.emplace(id, normalisedPath);
        return id;
    }
    // A renamed folder keeps its ID, and so do the folders inside it.
    void Move(const std::string& from, const std::string& to) {
        std::lock_guard lock(mMutex);
        // Matches are gathered first, because erasing from mIDs while walking it would break the
        // loop.
        std::vector<std::pair<std::string, SInt32>> moved;
        for (const auto& [path, id] : mIDs) {
            // Matches from itself or any path under from + "/", so "/a" moves "/a/b" but not
            // "/ab".
            if (path == from || path.compare(0, from.size() + 1, from + "/") == 0)
                moved.emplace_back(path, id);
        }
        for (const auto& [path, id] : moved) {
            // Example: moving "/a" to "/z" turns "/a/b" into "/z/b", and it keeps its ID.
            std::string newPath = to + path.substr(from.size());
            mIDs.erase(path);
            mIDs[newPath] = id;
            mPaths[id] = newPath;
        }
    }
    std::string PathFor(SInt32 id) {
        std::lock_guard lock(mMutex);
        if (id == kRootDirID) return "/";
        auto found = mPaths.find(id);
        // An unknown ID gives an empty string, which callers read as "no such folder".
        return found == mPaths.end() ? std::string() : found->second;
    }

private:
    std::mutex mMutex;
    std::unordered_map<std::string, SInt32> mIDs;
    std::unordered_map<SInt32, std::string> mPaths;
    SInt32 mNextID = kFirstFolderID;
};

// Never destroyed: the I/O worker and other static objects may still use it at exit.
DirectoryRegistry& Registry() {
    // Made on the first call; a function-local static is initialised once, even when several
    // threads call at once.
    static auto* registry = new DirectoryRegistry;
    return *registry;
}

// Set by HSetVol and read by HGetVol.
std::atomic<SInt32> gWorkingDirID{0};  // 0: the process's current directory

bool IsFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

SInt32 CurrentDirectoryID() {
    std::vector<char> buffer(4096);
    // If getcwd fails (for example, a working directory longer than the buffer), the root's ID
    // stands in. Otherwise the working directory is registered like any other folder.
    if (!::getcwd(buffer.data(), buffer.size())) return kRootDirID;
    return DirIDForPath(buffer.data());
}

}  // namespace

void files_internal::MoveFolderIDs(const std::string& fromPath, const std::string& toPath) {
    // Both paths are normalised so they match the registry's keys.
    Registry().Move(NormalisePath(fromPath), NormalisePath(toPath));
}

SInt32 DirIDForPath(const std::string& folderPath) {
    // A relative or empty path gives 0, which no folder is given.
    if (folderPath.empty() || folderPath[0] != '/') return 0;
    return Registry().IDFor(NormalisePath(folderPath));
}

std::string PathForDirID(SInt32 dirID) { return Registry().PathFor(dirID); }

// Example: "/home/u/x.aif" gives the ID of "/home/u" and the name "x.aif"; "/" gives ID 2 with an
// empty name. *spec is written only on success.
OSErr FSSpecFromPath(const std::string& posixPath, FSSpec* spec) {
    if (!spec || posixPath.empty() || posixPath[0] != '/') return paramErr;
    std::string path = NormalisePath(posixPath);
    std::string name = path == "/" ? std::string() : NameOf(path);
    std::string folder = path == "/" ? std::string("/") : ParentOf(path);
    if (!name.empty() && !IsValidFileName(name)) return bdNamErr;
    if (!IsFolder(folder)) return dirNFErr;
    FSSpec made;
    made.vRefNum = kLocalVolumeRefNum;
    made.parID = DirIDForPath(folder);
    // Cannot fail here: the name has at most 63 bytes, which Str63 holds.
    ToPascal(name, made.name, sizeof made.name);
    *spec = made;
    return noErr;
}

std::string FSSpecToPath(const FSSpec& spec) {
    std::string folder = PathForDirID(spec.parID);
    // The length byte is checked before reading, because a Str63 holds at most 63 characters.
    if (folder.empty() || spec.name[0] > 63) return {};
    // Specs also arrive as bytes from saved state: a name must never climb out
    // of its folder or reach into another one.
    std::string name = FromPascal(spec.name);
    if (!name.empty() && !IsValidFileName(name)) return {};
    // An empty name gives the folder's own path.
    return JoinPath(folder, name);
}

OSErr FSMakeFSSpec(SInt16 /*vRefNum*/, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec) {
    if (!spec) return paramErr;
    std::string name = FromPascal(fileName);
    std::string path;
    if (!name.empty() && name[0] == '/') {
        path = name;
    } else {
        // dirID 0 stands for the working folder that HGetVol reports.
        if (dirID == 0) {
            SInt16 ignoredVRefNum = 0;
            HGetVol(nullptr, &ignoredVRefNum, &dirID);
        }
        std::string folder = PathForDirID(dirID);
        // A known ID whose folder has since been removed gives dirNFErr.
        if (folder.empty() || !IsFolder(folder)) return dirNFErr;
        if (!name.empty() && !IsValidFileName(name)) return bdNamErr;
        path = JoinPath(folder, name);
    }
    OSErr err = FSSpecFromPath(path, spec);
    if (err != noErr) return err;
    struct stat st{};
    // The spec is already filled in, so a missing file answers fnfErr (from ENOENT) with a usable
    // spec.
    if (::stat(path.c_str(), &st) != 0) return ErrFromErrno(errno);
    return noErr;
}

OSErr HGetVol(StringPtr volName, SInt16* vRefNum, SInt32* dirID) {
    // The volume name is set to an empty Pascal string.
    if (volName) volName[0] = 0;
    if (vRefNum) *vRefNum = kLocalVolumeRefNum;
    SInt32 working = gWorkingDirID.load();
    // The folder set by HSetVol; until one is set, the process's working directory, which this
    // registers.
    if (dirID) *dirID = working != 0 ? working : CurrentDirectoryID();
    return noErr;
}

OSErr HSetVol(ConstStr63Param /*volName*/, SInt16 /*vRefNum*/, SInt32 dirID) {
    std::string folder = PathForDirID(dirID);
    // Only an ID whose folder exists now is accepted. The volume arguments are ignored.
    if (folder.empty() || !IsFolder(folder)) return dirNFErr;
    gWorkingDirID.store(dirID);
    return noErr;
}
