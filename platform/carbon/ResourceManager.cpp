// The Resource Manager's calls for getting resources and changing them. Every
// change is written to the fork on disk at once (the sidecar is rewritten
// beside and renamed).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/ResourceMaps.h"
#include "platform/carbon/Resources.h"

namespace {

// Byte 0 is the Pascal length; a null or empty name gives no name, so SetResInfo with an empty
// name removes the name.
std::optional<std::string> NameFrom(ConstStr255Param name) {
    if (!name || name[0] == 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// A resource without a name never matches, not even an empty wanted name. Case folds only where
// the stored byte is a letter to std::isalpha, so 'A' matches 'a' while other bytes must match
// exactly.
bool NameEquals(const std::optional<std::string>& stored, ConstStr255Param wanted) {
    if (!stored || !wanted || stored->size() != wanted[0]) return false;
    for (std::size_t i = 0; i < stored->size(); ++i) {  // names compare without case
        auto a = static_cast<unsigned char>((*stored)[i]);
        auto b = wanted[i + 1];
        if (a != b && !(std::isalpha(a) && std::tolower(a) == std::tolower(b))) return false;
    }
    return true;
}

// The item behind a resource handle whose map may be changed, or an error.
OSErr ChangeableItem(ResourceState& rs, Handle h, ResourceItem*& item, bool checkProtected) {
    // The map must have at least one writable reference in the chain and must not be the built-in
    // table; the protected bit is checked only when asked.
    item = rs.ItemOf(h);
    if (!item) return resNotFound;
    if (item->map->builtIn || item->map->writableOpens == 0) return wrPermErr;
    if (checkProtected && (item->attributes & resProtected)) return resAttrErr;
    return noErr;
}

// The item's handle with the ResError that goes with it (null item: not found).
Handle Found(ResourceState& rs, ResourceItem* item) {
    // A found item whose handle could not be made gives memFullErr; no item gives resNotFound.
    Handle h = item ? rs.HandleFor(*item) : nullptr;
    SetResError(h ? noErr : item ? memFullErr : resNotFound);
    return h;
}

Handle FindIn(ResourceState& rs, bool currentOnly, ResType type, ResID id) {
    // The first map in search order holding the type and ID wins, so a newer file hides the same
    // resource in files below it and in the built-in table.
    for (ResourceMap* map : rs.SearchOrder(currentOnly))
        if (ResourceItem* item = map->Find(type, id)) return Found(rs, item);
    return Found(rs, nullptr);
}

Handle FindNamedIn(ResourceState& rs, bool currentOnly, ResType type, ConstStr255Param name) {
    // Within each map items are tried in map order, and the first name match wins.
    for (ResourceMap* map : rs.SearchOrder(currentOnly))
        for (auto& item : map->items)
            if (item->type == type && NameEquals(item->name, name)) return Found(rs, item.get());
    return Found(rs, nullptr);
}

SInt16 CountIn(ResourceState& rs, bool currentOnly, ResType type) {
    SInt16 count = 0;
    // Each map counts its own items, so a type and ID present in two files counts twice; a map
    // shared by two references is listed once by SearchOrder.
    for (ResourceMap* map : rs.SearchOrder(currentOnly))
        count += SInt16(std::count_if(map->items.begin(), map->items.end(),
                                      [&](const auto& item) { return item->type == type; }));
    SetResError(noErr);
    return count;
}

std::vector<ResType> TypesOf(const ResourceMap& map) {
    std::vector<ResType> types;
    // Types keep their order of first appearance; Get1IndType indexes this list.
    for (const auto& item : map.items)
        if (std::find(types.begin(), types.end(), item->type) == types.end()) types.push_back(item->type);
    return types;
}

// Answers f(rs, item) for the item behind a resource handle; a handle that is
// no resource gives resNotFound and the answer missing.
template <typename R, typename F>
R AskItem(Handle h, R missing, F f) {
    return Locked([&](ResourceState& rs) -> R {
        ResourceItem* item = rs.ItemOf(h);
        SetResError(item ? OSErr(noErr) : OSErr(resNotFound));
        return item ? f(rs, *item) : missing;
    });
}

// Runs f(rs, item) for the item behind a resource handle; its result is the ResError.
template <typename F>
void WithItem(Handle h, F f) {
    Locked([&](ResourceState& rs) {
        ResourceItem* item = rs.ItemOf(h);
        SetResError(item ? f(rs, *item) : OSErr(resNotFound));
    });
}

// Runs f(rs, item) for a resource whose map may be changed; its result is the ResError.
template <typename F>
void ChangeItem(Handle h, bool checkProtected, F f) {
    Locked([&](ResourceState& rs) {
        ResourceItem* item = nullptr;
        OSErr err = ChangeableItem(rs, h, item, checkProtected);
        SetResError(err == noErr ? f(rs, *item) : err);
    });
}

// Ends the link between a handle and its resource, its changes written first.
OSErr LetGo(ResourceState& rs, ResourceItem& item) {
    // Writes the whole map, but only this item's changed flag is cleared; after a failed write the
    // handle stays registered and changed, so the call can be repeated.
    OSErr err = item.changed ? item.map->Write(false) : OSErr(noErr);
    if (err == noErr) {  // other changed resources stay changed
        item.changed = false;
        rs.byHandle.erase(item.handle);
        item.handle = nullptr;
    }
    return err;
}

}  // namespace

SInt16 HomeResFile(Handle resource) {
    return AskItem(resource, SInt16(-1), [](ResourceState& rs, ResourceItem& item) { return rs.RefNumOf(item.map); });
}

// --- Getting resources ---

Handle GetResource(ResType type, ResID id) {
    return Locked([&](ResourceState& rs) { return FindIn(rs, false, type, id); });
}

Handle Get1Resource(ResType type, ResID id) {
    // The Get1 calls search only the current file's map; with the built-in file current, that is
    // the built-in table.
    return Locked([&](ResourceState& rs) { return FindIn(rs, true, type, id); });
}

Handle GetNamedResource(ResType type, ConstStr255Param name) {
    return Locked([&](ResourceState& rs) { return FindNamedIn(rs, false, type, name); });
}

Handle Get1NamedResource(ResType type, ConstStr255Param name) {
    return Locked([&](ResourceState& rs) { return FindNamedIn(rs, true, type, name); });
}

Handle Get1IndResource(ResType type, SInt16 index) {
    return Locked([&](ResourceState& rs) {
        SInt16 seen = 0;
        // The index is 1-based: ++seen first gives 1, so 0 or a negative index never matches.
        for (auto& item : rs.CurrentMap()->items)
            if (item->type == type && ++seen == index) return Found(rs, item.get());
        return Found(rs, nullptr);
    });
}

SInt16 Count1Resources(ResType type) {
    return Locked([&](ResourceState& rs) { return CountIn(rs, true, type); });
}

SInt16 CountResources(ResType type) {
    return Locked([&](ResourceState& rs) { return CountIn(rs, false, type); });
}

SInt16 Count1Types() {
    return Locked([](ResourceState& rs) {
        SetResError(noErr);
        return SInt16(TypesOf(*rs.CurrentMap()).size());
    });
}

void Get1IndType(ResType* type, SInt16 index) {
    Locked([&](ResourceState& rs) {
        std::vector<ResType> types = TypesOf(*rs.CurrentMap());
        // Also 1-based; a bad index stores type 0 when a type pointer is given.
        const bool found = index >= 1 && std::size_t(index) <= types.size();
        if (type) *type = found ? types[index - 1] : 0;
        SetResError(found ? OSErr(noErr) : OSErr(resNotFound));
    });
}

void LoadResource(Handle resource) {
    WithItem(resource, [](ResourceState& rs, ResourceItem& item) {
        // resLoad is forced on for this one load and then restored, so the bytes arrive even after
        // SetResLoad(false).
        const bool wasOn = rs.resLoad;
        rs.resLoad = true;
        const bool loaded = rs.HandleFor(item) != nullptr;
        rs.resLoad = wasOn;
        return loaded ? OSErr(noErr) : OSErr(memFullErr);
    });
}

// --- Information ---

void GetResInfo(Handle resource, ResID* id, ResType* type, StringPtr name) {
    WithItem(resource, [&](ResourceState&, ResourceItem& item) {
        if (id) *id = item.id;
        if (type) *type = item.type;
        if (name) {
            // No name is written as length 0; stored names never exceed 255 bytes, so one length
            // byte holds them.
            const std::string text = item.name.value_or("");
            name[0] = UInt8(text.size());
            std::memcpy(name + 1, text.data(), text.size());
        }
        return OSErr(noErr);
    });
}

void SetResInfo(Handle resource, ResID id, ConstStr255Param name) {
    ChangeItem(resource, true, [&](ResourceState&, ResourceItem& item) {
        // A new ID must be free in the same map, while keeping the same ID skips the check. A null
        // name keeps the old name.
        if (id != item.id && item.map->Find(item.type, id)) return OSErr(addResFailed);
        const ResID oldID = item.id;
        const std::optional<std::string> oldName = item.name;
        item.id = id;
        if (name) item.name = NameFrom(name);
        OSErr err = item.map->Write(false);
        if (err != noErr) {  // memory keeps what the disk has
            item.id = oldID;
            item.name = oldName;
        }
        return err;
    });
}

ResAttributes GetResAttrs(Handle resource) {
    return AskItem(resource, ResAttributes(0), [](ResourceState&, ResourceItem& item) {
        // resChanged is never stored in attributes; it comes from the changed flag.
        return ResAttributes(item.attributes | (item.changed ? resChanged : 0));
    });
}

void SetResAttrs(Handle resource, ResAttributes attrs) {
    ChangeItem(resource, false, [&](ResourceState&, ResourceItem& item) {
        // Passing resChanged can mark the resource changed but never clears the flag; the
        // protected bit does not stop this call.
        item.attributes = UInt8(attrs & ~resChanged);
        item.changed = item.changed || (attrs & resChanged);
        return item.map->Write(false);
    });
}

SInt32 GetResourceSizeOnDisk(Handle resource) {
    return AskItem(resource, SInt32(-1), [](ResourceState&, ResourceItem& item) { return SInt32(item.DiskSize()); });
}

SInt32 GetMaxResourceSize(Handle resource) {
    return AskItem(resource, SInt32(-1), [&](ResourceState&, ResourceItem& item) {
        return std::max(SInt32(item.DiskSize()), SInt32(GetHandleSize(resource)));
    });
}

// --- Changing resources ---

void AddResource(Handle data, ResType type, ResID id, ConstStr255Param name) {
    Locked([&](ResourceState& rs) {
        ResourceMap* map = rs.CurrentMap();
        // Additions go to the current map, which must belong to a reference opened writable; the
        // built-in file never is, so it gets wrPermErr.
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
        // Marked changed and loaded, so Write copies the handle's bytes into data and HandleFor
        // never overwrites them with disk bytes.
        item->changed = true;
        item->handle = data;
        item->loaded = true;
        item->map = map;
        map->items.push_back(std::move(item));
        err = map->Write(false);
        // The handle joins the registry only once the fork holding it is written, or deferred by a
        // batch.
        if (err == noErr)
            rs.byHandle[data] = map->items.back().get();
        else
            map->items.pop_back();  // not added: the handle stays the caller's
        SetResError(err);
    });
}

void ChangedResource(Handle resource) {
    ChangeItem(resource, true, [](ResourceState&, ResourceItem& item) {
        item.changed = true;
        item.loaded = true;  // the handle's bytes are the resource's now
        return item.map->Write(false);
    });
}

void WriteResource(Handle resource) {
    WithItem(resource, [](ResourceState&, ResourceItem& item) {
        // There is no protected check here; a successful write clears this item's flag only.
        if (!item.changed) return OSErr(noErr);  // nothing to write
        if (item.map->builtIn || item.map->writableOpens == 0) return OSErr(wrPermErr);
        OSErr err = item.map->Write(false);
        if (err == noErr) item.changed = false;
        return err;
    });
}

void RemoveResource(Handle resource) {
    ChangeItem(resource, true, [&](ResourceState& rs, ResourceItem& item) {
        ResourceMap* map = item.map;
        auto at = std::find_if(map->items.begin(), map->items.end(),
                               [&](const auto& held) { return held.get() == &item; });
        // The item is moved out before erase, so a failed write can put it back at its old place.
        std::unique_ptr<ResourceItem> removed = std::move(*at);
        const auto position = map->items.erase(at);
        OSErr err = map->Write(false);
        // On success the item is destroyed along with removed when the lambda returns; the handle
        // itself is not disposed.
        if (err == noErr)
            rs.byHandle.erase(resource);  // the handle is the caller's now
        else
            map->items.insert(position, std::move(removed));  // still a resource, as the disk says
        return err;
    });
    // ChangeItem's not-found case becomes rmvResFailed; other errors stay as they are.
    if (ResError() == resNotFound) SetResError(rmvResFailed);  // not a resource
}

void DetachResource(Handle resource) {
    // The handle survives; a later GetResource for this resource makes a new handle through
    // HandleFor.
    WithItem(resource, [](ResourceState& rs, ResourceItem& item) { return LetGo(rs, item); });
}

void ReleaseResource(Handle resource) {
    WithItem(resource, [&](ResourceState& rs, ResourceItem& item) {
        OSErr err = LetGo(rs, item);
        // Disposed only after the registry forgets it, so ItemOf never returns an item for a freed
        // handle.
        if (err == noErr) DisposeHandle(resource);
        return err;
    });
}

ResID Unique1ID(ResType type) {
    return Locked([&](ResourceState& rs) {
        SetResError(noErr);
        ResourceMap* map = rs.CurrentMap();
        // A linear scan of the current map only; the answer is 0 when every ID from 128 to 32767
        // is taken.
        for (int id = 128; id <= 32767; ++id)  // IDs below 128 are kept for the system
            if (!map->Find(type, ResID(id))) return ResID(id);
        return ResID(0);
    });
}
