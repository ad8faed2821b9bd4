// The Resource Manager's calls: opening and closing forks, the current-file
// chain, getting resources and changing them. Every change is written to the
// fork on disk at once (the sidecar is rewritten beside and renamed).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/FilesInternal.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/ResourceFork.h"
#include "platform/carbon/ResourceMaps.h"
#include "platform/carbon/Resources.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

std::optional<std::string> NameFrom(ConstStr255Param name) {
    if (!name || name[0] == 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

bool NameEquals(const std::optional<std::string>& stored, ConstStr255Param wanted) {
    if (!stored || !wanted || stored->size() != wanted[0]) return false;
    for (std::size_t i = 0; i < stored->size(); ++i) {  // names compare without case
        auto a = static_cast<unsigned char>((*stored)[i]);
        auto b = wanted[i + 1];
        if (a != b && !(std::isalpha(a) && std::tolower(a) == std::tolower(b))) return false;
    }
    return true;
}

// A file a fork can be written for: the file and its folder are writable.
bool CanWriteBeside(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0 &&
           ::access(files_internal::ParentOf(path).c_str(), W_OK) == 0;
}

SInt16 NextRefNum(ResourceState& rs) {
    // Numbers are handed out in turn, so a stale reference rarely reaches another file.
    for (int tries = 0; tries < 0x7FFF; ++tries) {
        SInt16 candidate = rs.nextRefNum;
        rs.nextRefNum = rs.nextRefNum == 0x7FFF ? 1 : SInt16(rs.nextRefNum + 1);
        if (!rs.FindOpen(candidate)) return candidate;
    }
    return -1;
}

// The item behind a resource handle whose map may be changed, or an error.
OSErr ChangeableItem(ResourceState& rs, Handle h, ResourceItem*& item, bool checkProtected) {
    item = rs.ItemOf(h);
    if (!item) return resNotFound;
    if (item->map->builtIn || item->map->writableOpens == 0) return wrPermErr;
    if (checkProtected && (item->attributes & resProtected)) return resAttrErr;
    return noErr;
}

Handle FindIn(ResourceState& rs, bool currentOnly, ResType type, ResID id) {
    for (ResourceMap* map : rs.SearchOrder(currentOnly)) {
        if (ResourceItem* item = map->Find(type, id)) {
            Handle h = rs.HandleFor(*item);
            SetResError(h ? noErr : memFullErr);
            return h;
        }
    }
    SetResError(resNotFound);
    return nullptr;
}

Handle FindNamedIn(ResourceState& rs, bool currentOnly, ResType type, ConstStr255Param name) {
    for (ResourceMap* map : rs.SearchOrder(currentOnly)) {
        for (auto& item : map->items) {
            if (item->type != type || !NameEquals(item->name, name)) continue;
            Handle h = rs.HandleFor(*item);
            SetResError(h ? noErr : memFullErr);
            return h;
        }
    }
    SetResError(resNotFound);
    return nullptr;
}

SInt16 CountIn(ResourceState& rs, bool currentOnly, ResType type) {
    SInt16 count = 0;
    for (ResourceMap* map : rs.SearchOrder(currentOnly))
        count += SInt16(std::count_if(map->items.begin(), map->items.end(),
                                      [&](const auto& item) { return item->type == type; }));
    SetResError(noErr);
    return count;
}

std::vector<ResType> TypesOf(const ResourceMap& map) {
    std::vector<ResType> types;
    for (const auto& item : map.items)
        if (std::find(types.begin(), types.end(), item->type) == types.end()) types.push_back(item->type);
    return types;
}

void CloseOpen(ResourceState& rs, std::vector<OpenResFile>::iterator open) {
    std::shared_ptr<ResourceMap> map = open->map;
    OSErr err = noErr;
    if (open->writable && --map->writableOpens == 0) err = map->Write(true);
    --map->opens;
    if (rs.current == open->refNum)
        rs.current = open == rs.chain.begin() ? BuiltInResFile() : std::prev(open)->refNum;
    rs.chain.erase(open);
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
    if (writable && !path.empty() && !CanWriteBeside(path)) {
        if (permission != fsCurPerm) {
            SetResError(permErr);
            return -1;
        }
        writable = false;  // "whatever is allowed": read only
    }
    std::shared_ptr<ResourceMap> map;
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
    const SInt16 refNum = NextRefNum(rs);
    if (refNum < 0) {
        SetResError(tmfoErr);
        return -1;
    }
    ++map->opens;
    if (writable) ++map->writableOpens;
    rs.chain.push_back({refNum, map, writable});
    rs.current = refNum;
    SetResError(noErr);
    return refNum;
}

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag) {
    if (!spec) {
        SetResError(paramErr);
        return;
    }
    const std::string path = FSSpecToPath(*spec);
    if (path.empty()) {
        SetResError(dirNFErr);
        return;
    }
    if (::access(path.c_str(), F_OK) != 0) {
        OSErr err = FSpCreate(spec, creator, fileType, scriptTag);
        if (err != noErr) {
            SetResError(err);
            return;
        }
    }
    std::vector<UInt8> existing;
    OSErr err = ReadResourceForkOf(path, existing);
    if (err == noErr && !existing.empty()) err = dupFNErr;
    if (err == noErr) err = WriteResourceForkOf(path, *BuildResourceFork(ForkContents{}));
    SetResError(err);
}

void CloseResFile(SInt16 refNum) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    auto open = std::find_if(rs.chain.begin(), rs.chain.end(),
                             [&](const OpenResFile& o) { return o.refNum == refNum; });
    if (open == rs.chain.end()) {  // closing twice (or the built-in map) does nothing
        SetResError(refNum == BuiltInResFile() ? OSErr(noErr) : OSErr(resFNotFound));
        return;
    }
    CloseOpen(rs, open);
}

void UpdateResFile(SInt16 refNum) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    OpenResFile* open = rs.FindOpen(refNum);
    if (!open) {
        SetResError(resFNotFound);
        return;
    }
    SetResError(open->writable ? open->map->Write(true) : OSErr(noErr));
}

SInt16 CurResFile() {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    SetResError(noErr);
    return rs.current;
}

void UseResFile(SInt16 refNum) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    if (refNum != BuiltInResFile() && !rs.FindOpen(refNum)) {
        SetResError(resFNotFound);  // the current file stays
        return;
    }
    rs.current = refNum;
    SetResError(noErr);
}

SInt16 HomeResFile(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = rs.ItemOf(resource);
    if (!item) {
        SetResError(resNotFound);
        return -1;
    }
    SetResError(noErr);
    return rs.RefNumOf(item->map);
}

void SetResLoad(Boolean load) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    rs.resLoad = load != 0;
}

// --- Getting resources ---

Handle GetResource(ResType type, ResID id) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    return FindIn(rs, false, type, id);
}

Handle Get1Resource(ResType type, ResID id) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    return FindIn(rs, true, type, id);
}

Handle GetNamedResource(ResType type, ConstStr255Param name) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    return FindNamedIn(rs, false, type, name);
}

Handle Get1NamedResource(ResType type, ConstStr255Param name) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    return FindNamedIn(rs, true, type, name);
}

Handle Get1IndResource(ResType type, SInt16 index) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    SInt16 seen = 0;
    for (auto& item : rs.CurrentMap()->items) {
        if (item->type != type || ++seen != index) continue;
        Handle h = rs.HandleFor(*item);
        SetResError(h ? noErr : memFullErr);
        return h;
    }
    SetResError(resNotFound);
    return nullptr;
}

SInt16 Count1Resources(ResType type) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    return CountIn(rs, true, type);
}

SInt16 CountResources(ResType type) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    return CountIn(rs, false, type);
}

SInt16 Count1Types() {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    SetResError(noErr);
    return SInt16(TypesOf(*rs.CurrentMap()).size());
}

void Get1IndType(ResType* type, SInt16 index) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    std::vector<ResType> types = TypesOf(*rs.CurrentMap());
    const bool found = index >= 1 && std::size_t(index) <= types.size();
    if (type) *type = found ? types[index - 1] : 0;
    SetResError(found ? noErr : resNotFound);
}

void LoadResource(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = rs.ItemOf(resource);
    if (!item) {
        SetResError(resNotFound);
        return;
    }
    const bool wasOn = rs.resLoad;
    rs.resLoad = true;
    SetResError(rs.HandleFor(*item) ? noErr : memFullErr);
    rs.resLoad = wasOn;
}

// --- Information ---

void GetResInfo(Handle resource, ResID* id, ResType* type, StringPtr name) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = rs.ItemOf(resource);
    if (!item) {
        SetResError(resNotFound);
        return;
    }
    if (id) *id = item->id;
    if (type) *type = item->type;
    if (name) {
        const std::string text = item->name.value_or("");
        name[0] = UInt8(text.size());
        std::memcpy(name + 1, text.data(), text.size());
    }
    SetResError(noErr);
}

void SetResInfo(Handle resource, ResID id, ConstStr255Param name) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = nullptr;
    OSErr err = ChangeableItem(rs, resource, item, true);
    if (err == noErr && id != item->id && item->map->Find(item->type, id)) err = addResFailed;
    if (err != noErr) {
        SetResError(err);
        return;
    }
    const ResID oldID = item->id;
    const std::optional<std::string> oldName = item->name;
    item->id = id;
    if (name) item->name = NameFrom(name);
    err = item->map->Write(false);
    if (err != noErr) {  // memory keeps what the disk has
        item->id = oldID;
        item->name = oldName;
    }
    SetResError(err);
}

ResAttributes GetResAttrs(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = rs.ItemOf(resource);
    SetResError(item ? noErr : resNotFound);
    if (!item) return 0;
    return ResAttributes(item->attributes | (item->changed ? resChanged : 0));
}

void SetResAttrs(Handle resource, ResAttributes attrs) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = nullptr;
    OSErr err = ChangeableItem(rs, resource, item, false);
    if (err != noErr) {
        SetResError(err);
        return;
    }
    item->attributes = UInt8(attrs & ~resChanged);
    item->changed = item->changed || (attrs & resChanged);
    SetResError(item->map->Write(false));
}

SInt32 GetResourceSizeOnDisk(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = rs.ItemOf(resource);
    SetResError(item ? noErr : resNotFound);
    return item ? SInt32(item->DiskSize()) : -1;
}

SInt32 GetMaxResourceSize(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = rs.ItemOf(resource);
    SetResError(item ? noErr : resNotFound);
    if (!item) return -1;
    return std::max(SInt32(item->DiskSize()), SInt32(GetHandleSize(resource)));
}

// --- Changing resources ---

void AddResource(Handle data, ResType type, ResID id, ConstStr255Param name) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceMap* map = rs.CurrentMap();
    OpenResFile* open = rs.FindOpen(rs.current);
    OSErr err = noErr;
    if (!data || rs.ItemOf(data))
        err = addResFailed;  // null, or already a resource
    else if (!open || !open->writable)
        err = wrPermErr;
    else if (map->Find(type, id))
        err = addResFailed;  // one resource per type and ID
    if (err != noErr) {
        SetResError(err);
        return;
    }
    auto item = std::make_unique<ResourceItem>();
    item->type = type;
    item->id = id;
    item->name = NameFrom(name);
    item->changed = true;
    item->handle = data;
    item->map = map;
    map->items.push_back(std::move(item));
    err = map->Write(false);
    if (err != noErr) {  // not added: the handle stays the caller's
        map->items.pop_back();
        SetResError(err);
        return;
    }
    rs.byHandle[data] = map->items.back().get();
    SetResError(noErr);
}

void ChangedResource(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = nullptr;
    OSErr err = ChangeableItem(rs, resource, item, true);
    if (err == noErr) {
        item->changed = true;
        err = item->map->Write(false);
    }
    SetResError(err);
}

void WriteResource(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = nullptr;
    OSErr err = ChangeableItem(rs, resource, item, false);
    if (err == wrPermErr && !item->changed) err = noErr;  // nothing to write
    if (err == noErr && item->changed) {
        err = item->map->Write(false);
        if (err == noErr) item->changed = false;
    }
    SetResError(err);
}

void RemoveResource(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = nullptr;
    OSErr err = ChangeableItem(rs, resource, item, true);
    if (err != noErr) {
        SetResError(err == resNotFound ? OSErr(rmvResFailed) : err);
        return;
    }
    ResourceMap* map = item->map;
    auto at = std::find_if(map->items.begin(), map->items.end(),
                           [&](const auto& held) { return held.get() == item; });
    std::unique_ptr<ResourceItem> removed = std::move(*at);
    const auto position = map->items.erase(at);
    err = map->Write(false);
    if (err != noErr) {  // still a resource, as the disk says
        map->items.insert(position, std::move(removed));
        SetResError(err);
        return;
    }
    rs.byHandle.erase(resource);  // the handle is the caller's now
    SetResError(noErr);
}

void DetachResource(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = rs.ItemOf(resource);
    if (!item) {
        SetResError(resNotFound);
        return;
    }
    OSErr err = item->changed ? item->map->Write(true) : OSErr(noErr);  // changes reach the disk first
    if (err == noErr) {
        item->handle = nullptr;
        rs.byHandle.erase(resource);
    }
    SetResError(err);
}

void ReleaseResource(Handle resource) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    ResourceItem* item = rs.ItemOf(resource);
    if (!item) {
        SetResError(resNotFound);
        return;
    }
    OSErr err = item->changed ? item->map->Write(true) : OSErr(noErr);  // changes reach the disk first
    if (err == noErr) {
        item->handle = nullptr;
        rs.byHandle.erase(resource);
        DisposeHandle(resource);
    }
    SetResError(err);
}

ResID Unique1ID(ResType type) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
    SetResError(noErr);
    ResourceMap* map = rs.CurrentMap();
    for (int id = 128; id <= 32767; ++id)  // IDs below 128 are kept for the system
        if (!map->Find(type, ResID(id))) return ResID(id);
    return 0;
}

// --- Built-in resources and fork bytes ---

void RegisterBuiltInResources(const BuiltInResource* table, std::size_t count) {
    ResourceState& rs = Resources();
    Lock lock(rs.mutex);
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
