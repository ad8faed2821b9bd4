// The Alias Manager: records that find a file again by its POSIX path, by its
// place relative to a referring file, or by its name beside that file.
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/carbon/AliasRecord.h"
#include "platform/carbon/Aliases.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/FilesInternal.h"
#include "platform/carbon/MacMemory.h"

using namespace files_internal;

namespace {

bool Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// The mount point of the file system that holds path (or would hold it): the
// highest ancestor on the device of path's deepest existing ancestor.
std::string MountPointFor(const std::string& path) {
    std::string existing = path;
    struct stat st{};
    while (::stat(existing.c_str(), &st) != 0 && existing != "/") existing = ParentOf(existing);
    while (existing != "/") {
        struct stat parent{};
        if (::stat(ParentOf(existing).c_str(), &parent) != 0 || parent.st_dev != st.st_dev) break;
        existing = ParentOf(existing);
    }
    return existing;
}

// The longest prefix of text of at most limit bytes that ends on a UTF-8 character.
std::string CutUTF8(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool ParseHandle(AliasHandle alias, AliasFields& fields) {
    if (!alias || !*alias) return false;
    Handle h = reinterpret_cast<Handle>(alias);
    return ParseAliasRecord(reinterpret_cast<const UInt8*>(*h), std::size_t(GetHandleSize(h)), fields);
}

// Levels from a referring file up to the folder both share, and down to the target.
void RelativeLevels(const std::string& fromPath, const std::string& targetPath, AliasFields& fields) {
    const std::vector<std::string> from = Components(ParentOf(fromPath));
    const std::vector<std::string> to = Components(ParentOf(targetPath));
    std::size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
    fields.levelsFrom = SInt16(std::min<std::size_t>(from.size() - common + 1, 0x7FFF));
    fields.levelsTo = SInt16(std::min<std::size_t>(to.size() - common + 1, 0x7FFF));
}

// Where the target lies relative to fromPath, by the levels and the recorded folders.
std::optional<std::string> RelativePath(const AliasFields& fields, const std::string& fromPath) {
    const std::optional<std::string> recorded = fields.AbsolutePath();
    if (!recorded || fields.levelsFrom < 1 || fields.levelsTo < 1) return std::nullopt;
    const std::vector<std::string> targetFolders = Components(ParentOf(*recorded));
    if (std::size_t(fields.levelsTo - 1) > targetFolders.size()) return std::nullopt;
    std::string folder = ParentOf(fromPath);
    for (SInt16 up = 1; up < fields.levelsFrom; ++up) folder = ParentOf(folder);
    for (std::size_t i = targetFolders.size() - (fields.levelsTo - 1); i < targetFolders.size(); ++i) {
        if (!IsValidFileName(targetFolders[i])) return std::nullopt;
        folder = JoinPath(folder, targetFolders[i]);
    }
    return JoinPath(folder, NameOf(*recorded));
}

}  // namespace

OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias) {
    if (!target || !alias) return paramErr;
    *alias = nullptr;
    const std::string path = FSSpecToPath(*target);
    if (path.empty()) return dirNFErr;

    AliasFields fields;
    fields.fileName = NameOf(path);
    fields.parentDirID = UInt32(target->parID);
    const std::string folder = ParentOf(path);
    fields.parentName = folder == "/" ? std::string() : NameOf(folder);
    const std::string mount = MountPointFor(folder);
    fields.mountPoint = mount;
    fields.posixPath = mount == "/" ? path : path.substr(mount.size());
    fields.volumeName = CutUTF8(mount == "/" ? std::string("/") : NameOf(mount), 27);

    struct stat st{};
    if (::stat(mount.c_str(), &st) == 0) fields.volumeDate = MacSecondsFromUnix(st.st_ctime);
    if (::stat(path.c_str(), &st) == 0) {  // a target that does not exist yet keeps zeros
        fields.kind = S_ISDIR(st.st_mode) ? 1 : 0;
        fields.fileNumber = UInt32(st.st_ino);
        fields.fileDate = MacSecondsFromUnix(st.st_mtime);
        FInfo info;
        if (FSpGetFInfo(target, &info) == noErr) {
            fields.fileType = info.fdType;
            fields.creator = info.fdCreator;
        }
    }
    if (fromFile) {
        const std::string fromPath = FSSpecToPath(*fromFile);
        if (!fromPath.empty() && MountPointFor(ParentOf(fromPath)) == mount)
            RelativeLevels(fromPath, path, fields);
    }

    std::optional<std::vector<UInt8>> bytes = BuildAliasRecord(fields);
    if (!bytes) return paramErr;
    Handle h = NewHandle(Size(bytes->size()));
    if (!h) return memFullErr;
    std::memcpy(*h, bytes->data(), bytes->size());
    *alias = reinterpret_cast<AliasHandle>(h);
    return noErr;
}

OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged) {
    return AliasResolver(fromFile).Resolve(alias, target, wasChanged);
}

AliasResolver::AliasResolver(const FSSpec* fromFile) {
    if (fromFile) mFromPath = FSSpecToPath(*fromFile);
}

OSErr AliasResolver::Resolve(AliasHandle alias, FSSpec* target, Boolean* wasChanged) {
    if (!alias || !*alias) {
        if (wasChanged) *wasChanged = false;
        return paramErr;
    }
    Handle h = reinterpret_cast<Handle>(alias);
    return Resolve(*h, std::size_t(GetHandleSize(h)), target, wasChanged);
}

OSErr AliasResolver::Resolve(const void* record, std::size_t size, FSSpec* target, Boolean* wasChanged) {
    if (wasChanged) *wasChanged = false;
    AliasFields fields;
    if (!target || !record || !ParseAliasRecord(static_cast<const UInt8*>(record), size, fields)) return paramErr;

    // Where the record says the target is: almost always where it still is.
    const std::optional<std::string> absolute = fields.AbsolutePath();
    const std::string recorded = absolute ? NormalisePath(*absolute) : std::string();
    if (absolute && FoundAt(recorded, target)) return noErr;

    std::vector<std::string> candidates;
    if (absolute) candidates.push_back(recorded);
    if (!mFromPath.empty()) {
        if (std::optional<std::string> relative = RelativePath(fields, mFromPath))
            candidates.push_back(NormalisePath(*relative));
        const std::string name = fields.TargetName();
        if (IsValidFileName(name)) candidates.push_back(JoinPath(ParentOf(mFromPath), name));
    }
    for (std::size_t i = absolute ? 1 : 0; i < candidates.size(); ++i) {
        if (!FoundAt(candidates[i], target)) continue;
        if (wasChanged) *wasChanged = candidates[i] != recorded;
        return noErr;
    }
    // Not found: the spec names where the file would be, as far as that folder exists.
    for (const std::string& candidate : candidates)
        if (FSSpecFromPath(candidate, target) == noErr) break;
    return fnfErr;
}

// True when a file (or folder) is at path, a normalised absolute path; target
// becomes its spec.
bool AliasResolver::FoundAt(const std::string& path, FSSpec* target) {
    if (!mFound.contains(path)) {
        if (!Exists(path)) return false;
        mFound.insert(path);
    }
    const std::string name = NameOf(path);
    // What is there lies in a folder that is there: only the folder's ID is
    // wanted. Names a spec cannot hold take the long way (and fail there).
    if (path == "/" || !IsValidFileName(name)) return FSSpecFromPath(path, target) == noErr;
    const std::string folder = ParentOf(path);
    if (folder != mFolder || mFolderID == 0) {
        mFolderID = DirIDForPath(folder);
        mFolder = folder;
    }
    FSSpec made;
    made.vRefNum = kLocalVolumeRefNum;
    made.parID = mFolderID;
    ToPascal(name, made.name, sizeof made.name);
    *target = made;
    return true;
}

OSErr GetAliasInfo(AliasHandle alias, SInt16 index, Str63 theString) {
    if (!theString) return paramErr;
    theString[0] = 0;
    AliasFields fields;
    if (!ParseHandle(alias, fields)) return paramErr;
    std::string text;
    if (index == asiAliasName) {
        text = fields.TargetName();
    } else if (index == asiParentName) {
        text = fields.parentName.value_or("");
    } else if (index == asiVolumeName) {
        text = fields.volumeName;
    } else if (index >= 0) {
        // Level 0 is the target, 1 its folder, and so on up to the volume.
        std::vector<std::string> levels;
        if (fields.posixPath) levels = Components(*fields.posixPath);
        if (levels.empty()) {
            if (fields.parentName && !fields.parentName->empty()) levels.push_back(*fields.parentName);
            levels.push_back(fields.TargetName());
        }
        if (std::size_t(index) < levels.size()) text = levels[levels.size() - 1 - index];
        if (index == 0) text = fields.TargetName();
    }
    text = CutUTF8(text, 63);
    theString[0] = UInt8(text.size());
    std::memcpy(theString + 1, text.data(), text.size());
    return noErr;
}

UInt16 GetAliasSizeFromPtr(const void* aliasBytes) {
    if (!aliasBytes) return 0;
    const UInt16 size = endian::LoadBE16(static_cast<const UInt8*>(aliasBytes) + 4);
    return size >= kAliasFixedSize ? size : 0;
}

bool ValidateAliasRecord(const void* bytes, std::size_t size) {
    return IsWellFormedAliasRecord(static_cast<const UInt8*>(bytes), size);
}
