/*
 * Holds the shared resource state and the per-file maps behind the Resource Manager calls. One
 * ResourceState, built on first use by Resources(), keeps the chain of open references, the
 * built-in map below it and the byHandle registry linking each handed-out Handle to its item;
 * SearchOrder, CurrentMap and RefNumOf read the chain from the current reference downward.
 * LoadResourceMap fills a map from a file's parsed fork, HandleFor copies an item's bytes into a
 * Handle on demand, and ResourceMap::Write copies changed handles back and rebuilds the fork.
 * ResError and the batch depth are per thread, so a batch defers only writes made on its own
 * thread.
 */
#include "platform/carbon/ResourceMaps.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/ResourceFork.h"
#include "platform/carbon/Resources.h"

namespace {
thread_local OSErr tResError = noErr;
// Nesting depth of StResourceWriteBatch on this thread; non-clearing writes wait while it is above
// zero.
thread_local int tWriteBatchDepth = 0;
constexpr SInt16 kBuiltInRefNum = 0;
}  // namespace

StResourceWriteBatch::StResourceWriteBatch() { ++tWriteBatchDepth; }

StResourceWriteBatch::~StResourceWriteBatch() {
    // Only the outermost batch flushes. The depth is 0 again here, so each Write goes to disk and
    // clears writePending, and a map shared by two writable references is written once. Errors are
    // dropped.
    if (--tWriteBatchDepth > 0) return;
    // What is still open and changed goes out now (closed files went when closed).
    Locked([](ResourceState& rs) {
        for (OpenResFile& open : rs.chain) {
            if (open.writable && open.map->writePending) open.map->Write(false);
        }
    });
}

void SetResError(OSErr err) { tResError = err; }
OSErr ResError() { return tResError; }

ResourceState& Resources() {
    static ResourceState state;
    return state;
}

SInt16 BuiltInResFile() { return kBuiltInRefNum; }

ResourceItem* ResourceMap::Find(ResType type, ResID id) const {
    for (const auto& item : items)
        if (item->type == type && item->id == id) return item.get();
    return nullptr;
}

OSErr ResourceMap::Write(bool clearChanged) {
    if (builtIn) return wrPermErr;
    for (auto& item : items) {
        // Changed handles are copied into data first, since the fork is built from data alone.
        if (item->changed && item->handle) {
            const Size size = GetHandleSize(item->handle);
            item->data.assign(*item->handle, *item->handle + size);
        }
        if (clearChanged) item->changed = false;
    }
    // clearChanged comes only from CloseOpen and UpdateResFile, which always write at once; other
    // writes wait for the batch to end.
    writePending = !clearChanged && tWriteBatchDepth > 0;
    if (writePending) return noErr;
    ForkContents contents;
    contents.mapAttributes = attributes;
    for (auto& item : items)
        contents.resources.push_back({item->type, item->id, item->attributes, item->name, item->data});
    std::optional<std::vector<UInt8>> bytes = BuildResourceFork(contents);
    if (!bytes) return addResFailed;
    // Identical bytes skip the disk; lastWritten changes only after a successful write, so a
    // failed write is tried again the next time.
    if (*bytes == lastWritten) return noErr;
    OSErr err = WriteResourceForkOf(path, *bytes);
    if (err == noErr) lastWritten = std::move(*bytes);
    return err;
}

void ResourceMap::DisposeHandles(std::unordered_map<Handle, ResourceItem*>& registry) {
    for (auto& item : items) {
        if (!item->handle) continue;
        // Unregistered before disposal so ItemOf cannot return an item for a freed handle; the
        // item's data stays.
        registry.erase(item->handle);
        DisposeHandle(item->handle);
        item->handle = nullptr;
    }
}

OSErr LoadResourceMap(const std::string& path, ResourceMap& map) {
    struct stat st{};
    // A missing file gives fnfErr, a file without fork bytes eofErr and malformed bytes
    // mapReadErr; map is filled only after parsing succeeds.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return fnfErr;
    std::vector<UInt8> bytes;
    OSErr err = ReadResourceForkOf(path, bytes);
    if (err != noErr) return err;
    if (bytes.empty()) return eofErr;
    ForkContents contents;
    if (!ParseResourceFork(bytes.data(), bytes.size(), contents)) return mapReadErr;
    map.path = path;
    map.attributes = contents.mapAttributes;
    for (ForkResource& res : contents.resources) {
        auto item = std::make_unique<ResourceItem>();
        item->type = res.type;
        item->id = res.id;
        item->attributes = UInt8(res.attributes & ~resChanged);
        item->name = std::move(res.name);
        item->data = std::move(res.data);
        item->map = &map;
        map.items.push_back(std::move(item));
    }
    // Seeded with the loaded bytes, so writing an unchanged map skips the disk.
    map.lastWritten = std::move(bytes);
    return noErr;
}

ResourceState::ResourceState() : current(kBuiltInRefNum) { builtIn.builtIn = true; }

// Handles still held by maps at exit go back to the Memory Manager.
ResourceState::~ResourceState() {
    builtIn.DisposeHandles(byHandle);
    for (auto& open : chain) open.map->DisposeHandles(byHandle);
}

OpenResFile* ResourceState::FindOpen(SInt16 refNum) {
    for (auto& open : chain)
        if (open.refNum == refNum) return &open;
    return nullptr;
}

std::vector<ResourceMap*> ResourceState::SearchOrder(bool currentOnly) {
    std::vector<ResourceMap*> order;
    // Searches run from the current entry toward older ones; e.g. chain A(1), B(2), C(3) with
    // current 2 gives B, A, then the built-in map. A current number not in the chain yields only
    // the built-in map.
    auto from = std::find_if(chain.rbegin(), chain.rend(),
                             [&](const OpenResFile& open) { return open.refNum == current; });
    for (auto it = from; it != chain.rend(); ++it) {
        // A map shared by two references appears once, at its nearest position.
        if (std::find(order.begin(), order.end(), it->map.get()) == order.end())
            order.push_back(it->map.get());
        if (currentOnly) return order;
    }
    order.push_back(&builtIn);
    return order;
}

ResourceMap* ResourceState::CurrentMap() {
    if (current == kBuiltInRefNum) return &builtIn;
    OpenResFile* open = FindOpen(current);
    return open ? open->map.get() : &builtIn;
}

ResourceItem* ResourceState::ItemOf(Handle h) {
    if (!h) return nullptr;
    auto found = byHandle.find(h);
    return found == byHandle.end() ? nullptr : found->second;
}

SInt16 ResourceState::RefNumOf(const ResourceMap* map) {
    // E.g. with one map opened as 1 and 3 and current 2, the answer is 1; with current 3 it is 3.
    if (map == &builtIn) return kBuiltInRefNum;
    // Prefer the nearest open at or below the current file, then any open.
    auto from = std::find_if(chain.rbegin(), chain.rend(),
                             [&](const OpenResFile& open) { return open.refNum == current; });
    for (auto it = from; it != chain.rend(); ++it)
        if (it->map.get() == map) return it->refNum;
    for (const auto& open : chain)
        if (open.map.get() == map) return open.refNum;
    return -1;
}

Handle ResourceState::HandleFor(ResourceItem& item) {
    // A handle is made and registered even while SetResLoad is off, staying empty until loaded.
    if (!item.handle) {
        Handle h = NewHandle(0);
        if (!h) return nullptr;
        item.handle = h;
        item.loaded = false;
        byHandle[h] = &item;
    }
    if (resLoad && !item.loaded) {
        SetHandleSize(item.handle, Size(item.DiskSize()));
        // A failed resize leaves loaded false, so a later call tries again.
        if (MemError() != noErr) return nullptr;
        if (item.DiskSize() > 0) std::memcpy(*item.handle, item.DiskBytes(), item.DiskSize());
        item.loaded = true;
    }
    return item.handle;
}
