// Resource Manager on the real resource-fork format. Forks live in AppleDouble
// sidecars (see Files.h). Each open returns its own reference number; the
// current-file chain searches from the current file down to the in-binary
// resource tables of the running deliverable at the bottom.
#pragma once

#include "Files.h"
#include "MacTypes.h"

enum : ResAttributes {
    resSysHeap = 64,
    resPurgeable = 32,
    resLocked = 16,
    resProtected = 8,
    resPreload = 4,
    resChanged = 2,
};

// While one lives on a thread, the resource changes made on that thread
// (adding, changing, writing, removing) stay in their open file's map and
// reach its fork when the file is updated or closed, or when the scope ends:
// one write per file instead of one per change. For work that writes many
// resources into new files, such as an import.
class StResourceWriteBatch {
public:
    StResourceWriteBatch();
    ~StResourceWriteBatch();
    StResourceWriteBatch(const StResourceWriteBatch&) = delete;
    StResourceWriteBatch& operator=(const StResourceWriteBatch&) = delete;
};

SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission);  // -1 on failure, see ResError
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
void CloseResFile(SInt16 refNum);  // closing twice is harmless
void UpdateResFile(SInt16 refNum);
SInt16 CurResFile();
void UseResFile(SInt16 refNum);
SInt16 HomeResFile(Handle resource);
OSErr ResError();

Handle GetResource(ResType type, ResID id);
Handle Get1Resource(ResType type, ResID id);
Handle Get1NamedResource(ResType type, ConstStr255Param name);
Handle GetNamedResource(ResType type, ConstStr255Param name);
Handle Get1IndResource(ResType type, SInt16 index);  // 1-based
SInt16 Count1Resources(ResType type);
SInt16 CountResources(ResType type);
SInt16 Count1Types();
void Get1IndType(ResType* type, SInt16 index);
void GetResInfo(Handle resource, ResID* id, ResType* type, StringPtr name);
void SetResInfo(Handle resource, ResID id, ConstStr255Param name);
ResAttributes GetResAttrs(Handle resource);
void SetResAttrs(Handle resource, ResAttributes attrs);
SInt32 GetResourceSizeOnDisk(Handle resource);
SInt32 GetMaxResourceSize(Handle resource);
void LoadResource(Handle resource);

void AddResource(Handle data, ResType type, ResID id, ConstStr255Param name);
void ChangedResource(Handle resource);
void WriteResource(Handle resource);
void RemoveResource(Handle resource);
void DetachResource(Handle resource);
void ReleaseResource(Handle resource);
ResID Unique1ID(ResType type);
void SetResLoad(Boolean load);

// --- In-binary resources of a deliverable (our own helper) ---
// A table of resources compiled into the binary; registered tables sit at the
// bottom of the chain, below every open file, and are read-only.
struct BuiltInResource {
    ResType type;
    ResID id;
    const char* name;          // UTF-8, may be null
    const unsigned char* data;
    SInt32 size;
};
// Registers a table (kept by pointer); call before the resources are needed.
void RegisterBuiltInResources(const BuiltInResource* table, std::size_t count);
// The reference number of the built-in map (the bottom of the chain).
SInt16 BuiltInResFile();

// --- Fork bytes (our own helpers, for sidecar writers and tests) ---
// Parses a resource fork; false on any inconsistency (never reads past size).
bool ValidateResourceFork(const void* bytes, std::size_t size);
