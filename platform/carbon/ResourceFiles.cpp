// The Resource Manager's files: creating and opening forks, the current-file
// chain, closing and updating, and the built-in tables at the chain's bottom.
#include <unistd.h>

#include <algorithm>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/FilesInternal.h"
#include "platform/carbon/ResourceFork.h"
#include "platform/carbon/ResourceMaps.h"
#include "platform/carbon/Resources.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

// A file a fork can be written for: the file and its folder are writable.
bool CanWriteBeside(const std::string& path) {
    // access() answers for the real user and group IDs, and a path that does not exist fails the
    // first check, so a new file is never judged writable here.
    return ::access(path.c_str(), W_OK) == 0 &&
           ::access(files_internal::ParentOf(path).c_str(), W_OK) == 0;
}

// Numbers cycle upward and wrap from 0x7FFF to 1, never to 0, which is BuiltInResFile's number;
// e.g. nextRefNum 0x7FFF yields 0x7FFF and leaves 1 for the next call. After 0x7FFF failed tries
// the answer is -1.
SInt16 NextRefNum(ResourceState& rs) {
    // Numbers are handed out in turn, so a stale reference rarely reaches another file.
    for (int tries = 0; tries < 0x7FFF; ++tries) {
        SInt16 candidate = rs.nextRefNum;
        rs.nextRefNum = rs.nextRefNum == 0x7FFF ? 1 : SInt16(rs.nextRefNum + 1);
        if (!rs.FindOpen(candidate)) return candidate;
    }
    return -1;
}

// The last writable reference writes the map with its changed flags cleared; the close goes on
// even if that write fails, and its error becomes the ResError. The copied shared pointer keeps
// the map alive after erase drops the chain entry that held it.
void CloseOpen(ResourceState& rs, std::vector<OpenResFile>::iterator open) {
    std::shared_ptr<ResourceMap> map = open->map;
    OSErr err = noErr;
    if (open->writable && --map->writableOpens == 0) err = map->Write(true);
    --map->opens;
    if (rs.current == open->refNum)
        rs.current = open == rs.chain.begin() ? BuiltInResFile() : std::prev(open)->refNum;
    rs.chain.erase(open);
    // References to the same path share this map, so its handles are freed only when the last of
    // them closes.
    if (map->opens == 0) map->DisposeHandles(rs.byHandle);
    SetResError(err);
}

}  // namespace

// --- Files and the chain ---

SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
    if (!spec) {
        SetResError(paramErr);
        return -1;
    }
    const std::string path = FSSpecToPath(*spec);
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);

    bool writable = permission != fsRdPerm;
    // An empty path skips this check; LoadResourceMap then fails it with fnfErr.
    if (writable && !path.empty() && !CanWriteBeside(path)) {
        if (permission != fsCurPerm) {
            SetResError(permErr);
            return -1;
        }
        writable = false;  // "whatever is allowed": read only
    }
    std::shared_ptr<ResourceMap> map;
    // A path already in the chain reuses that map, so every reference number on the file sees the
    // same items and the same writes.
    for (const auto& open : rs.chain)
        if (open.map->path == path) map = open.map;
    if (!map) {
        map = std::make_shared<ResourceMap>();
        OSErr err = LoadResourceMap(path, *map);
        if (err != noErr) {
            SetResError(err);
            return -1;
        }
    }
    // If no number is free, a freshly loaded map is simply dropped, since nothing else holds it
    // yet.
    const SInt16 refNum = NextRefNum(rs);
    if (refNum < 0) {
        SetResError(tmfoErr);
        return -1;
    }
    ++map->opens;
    if (writable) ++map->writableOpens;
    // The new reference goes on top of the chain and becomes current, so searches start from it.
    rs.chain.push_back({refNum, map, writable});
    rs.current = refNum;
    SetResError(noErr);
    return refNum;
}

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode /*scriptTag*/) {
    if (!spec) {
        SetResError(paramErr);
        return;
    }
    const std::string path = FSSpecToPath(*spec);
    if (path.empty()) {
        SetResError(dirNFErr);
        return;
    }
    // Building an empty ForkContents cannot fail, its map being 30 bytes with 0xFFFF as the type
    // count, so the optional is dereferenced as is.
    if (::access(path.c_str(), F_OK) != 0) {
        // A new file: its Finder info and empty fork in one write.
        SetResError(files_internal::CreateWithFork(spec, creator, fileType, *BuildResourceFork(ForkContents{})));
        return;
    }
    // An existing file that already has fork bytes gets dupFNErr and is left alone; only an empty
    // fork is given the empty map.
    std::vector<UInt8> existing;
    OSErr err = ReadResourceForkOf(path, existing);
    if (err == noErr && !existing.empty()) err = dupFNErr;
    if (err == noErr) err = WriteResourceForkOf(path, *BuildResourceFork(ForkContents{}));
    SetResError(err);
}

void CloseResFile(SInt16 refNum) {
    Locked([&](ResourceState& rs) {
        auto open = std::find_if(rs.chain.begin(), rs.chain.end(),
                                 [&](const OpenResFile& o) { return o.refNum == refNum; });
        if (open != rs.chain.end())
            CloseOpen(rs, open);
        else  // closing twice (or the built-in map) does nothing
            SetResError(refNum == BuiltInResFile() ? OSErr(noErr) : OSErr(resFNotFound));
    });
}

// Writes with changed flags cleared, even inside a write batch; a read-only reference succeeds
// without writing anything.
void UpdateResFile(SInt16 refNum) {
    Locked([&](ResourceState& rs) {
        OpenResFile* open = rs.FindOpen(refNum);
        if (!open)
            SetResError(resFNotFound);
        else
            SetResError(open->writable ? open->map->Write(true) : OSErr(noErr));
    });
}

SInt16 CurResFile() {
    return Locked([](ResourceState& rs) {
        SetResError(noErr);
        return rs.current;
    });
}

void UseResFile(SInt16 refNum) {
    Locked([&](ResourceState& rs) {
        const bool known = refNum == BuiltInResFile() || rs.FindOpen(refNum);
        if (known) rs.current = refNum;  // an unknown file leaves the current one
        SetResError(known ? OSErr(noErr) : OSErr(resFNotFound));
    });
}

void SetResLoad(Boolean load) {
    Locked([&](ResourceState& rs) { rs.resLoad = load != 0; });
}

// --- Built-in resources and fork bytes ---

void RegisterBuiltInResources(const BuiltInResource* table, std::size_t count) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    // Entries are appended without a duplicate check, and ResourceMap::Find returns the first
    // match, so the earliest registration of a type and ID wins. Names are cut to 255 bytes,
    // negative sizes become 0, and null data gets size 0.
    for (std::size_t i = 0; table && i < count; ++i) {
        auto item = std::make_unique<ResourceItem>();
        item->type = table[i].type;
        item->id = table[i].id;
        if (table[i].name) item->name = std::string(table[i].name).substr(0, 255);
        item->builtInData = table[i].data;
        item->builtInSize = table[i].data ? std::max<SInt32>(table[i].size, 0) : 0;
        item->map = &rs.builtIn;
        rs.builtIn.items.push_back(std::move(item));
    }
}

bool ValidateResourceFork(const void* bytes, std::size_t size) {
    ForkContents contents;
    return ParseResourceFork(static_cast<const UInt8*>(bytes), size, contents);
}
