// Private state of the Resource Manager: resource maps in memory, the opens
// that share them, the current-file chain and the handle registry.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "MacTypes.h"

struct ResourceMap;

struct ResourceItem {
    ResType type = 0;
    ResID id = 0;
    UInt8 attributes = 0;  // as stored on disk (without resChanged)
    bool changed = false;  // resChanged: the handle's bytes go out on the next write
    std::optional<std::string> name;
    std::vector<UInt8> data;                   // file maps: the bytes as last read or written
    const unsigned char* builtInData = nullptr;  // built-in map: the compiled bytes
    SInt32 builtInSize = 0;
    Handle handle = nullptr;  // Memory Manager handle while the resource is in use
    bool loaded = false;      // the handle holds the bytes (not just an empty handle)
    ResourceMap* map = nullptr;

    std::size_t DiskSize() const { return builtInData ? std::size_t(builtInSize) : data.size(); }
    const UInt8* DiskBytes() const { return builtInData ? builtInData : data.data(); }
};

struct ResourceMap {
    std::string path;  // the data file's path; empty for the built-in map
    bool builtIn = false;
    UInt16 attributes = 0;
    std::vector<std::unique_ptr<ResourceItem>> items;  // map order
    int opens = 0;
    int writableOpens = 0;
    std::vector<UInt8> lastWritten;  // fork bytes on disk, to skip identical rewrites
    bool writePending = false;       // changed within a write batch, not yet written

    ResourceItem* Find(ResType type, ResID id) const;
    // Adopts the bytes of changed, loaded resources, then writes the fork when
    // it differs from what is on disk. clearChanged ends their changed state.
    // A change (clearChanged false) within a StResourceWriteBatch is only
    // adopted; the write waits for the file's update or close, or the batch's end.
    OSErr Write(bool clearChanged);
    void DisposeHandles(std::unordered_map<Handle, ResourceItem*>& registry);
};

// Reads the fork of the file at path: fnfErr without the file, eofErr without
// a fork, mapReadErr for a malformed one.
OSErr LoadResourceMap(const std::string& path, ResourceMap& map);

struct OpenResFile {
    SInt16 refNum = 0;
    std::shared_ptr<ResourceMap> map;
    bool writable = false;
};

struct ResourceState {
    std::mutex mutex;
    std::vector<OpenResFile> chain;  // oldest first; the built-in map lies below all
    SInt16 current;                  // the current resource file
    ResourceMap builtIn;
    std::unordered_map<Handle, ResourceItem*> byHandle;
    bool resLoad = true;
    SInt16 nextRefNum = 1;

    ResourceState();
    ~ResourceState();
    OpenResFile* FindOpen(SInt16 refNum);
    // The maps searched from the current file down (each once), built-in last.
    std::vector<ResourceMap*> SearchOrder(bool currentOnly);
    ResourceMap* CurrentMap();
    ResourceItem* ItemOf(Handle h);
    SInt16 RefNumOf(const ResourceMap* map);
    // The item's handle, its bytes loaded when resLoad is on; null when memory runs out.
    Handle HandleFor(ResourceItem& item);
};

ResourceState& Resources();
void SetResError(OSErr err);

// Runs f under the Resource Manager's lock.
template <typename F>
auto Locked(F f) {
    ResourceState& rs = Resources();
    std::lock_guard lock(rs.mutex);
    return f(rs);
}

