/*
 * Writes and reads single resources of a given resource file without disturbing the caller's
 * current file. Each function makes the file current through a CurrentResFileScope, whose
 * destructor restores the previous file on every return. AddResourceToFile reports a small step
 * code and leaves the manager's error behind it in a thread-local variable that
 * LastResourceWriteCause reads. The read functions fetch only from that file, then either copy the
 * bytes and release the resource or detach it for the caller.
 */
#include "foundation/utilities/ResourceHelpers.h"

#include <algorithm>

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

namespace {

constexpr SInt16 kNoFile = -1;

// Makes a file current for its lifetime and restores the previous one after.
class CurrentResFileScope {
public:
    // mValid records whether UseResFile took refNum. The previous file is restored even when it
    // did not.
    explicit CurrentResFileScope(SInt16 refNum) : mPrevious(CurResFile()) {
        UseResFile(refNum);
        mValid = ResError() == noErr;
    }
    ~CurrentResFileScope() { UseResFile(mPrevious); }
    // The resource from the current file only, with its bytes loaded.
    Handle GetLoaded(ResType type, ResID id) const {
        if (!mValid) return nullptr;
        // Get1Resource looks only in the current file, not along the whole resource chain.
        Handle h = Get1Resource(type, id);
        if (h) LoadResource(h);
        return h;
    }
    CurrentResFileScope(const CurrentResFileScope&) = delete;
    CurrentResFileScope& operator=(const CurrentResFileScope&) = delete;
    bool Valid() const { return mValid; }

private:
    SInt16 mPrevious;
    bool mValid = false;
};

}  // namespace

namespace {

// Kept per thread, so a write on one thread cannot overwrite the cause another thread is about to
// read.
thread_local OSErr tLastWriteCause = noErr;

// A failing step's code, with the manager's error behind it kept for the caller.
SInt16 Failed(SInt16 code, OSErr cause) {
    tLastWriteCause = cause;
    return code;
}

}  // namespace

OSErr LastResourceWriteCause() { return tLastWriteCause; }

SInt16 AddResourceToFile(ResType type, ResID id, ConstStr255Param name, const void* data, SInt32 size,
                         SInt16 refNum) {
    // Cleared first so that a success reads back as noErr.
    tLastWriteCause = noErr;
    if (refNum == kNoFile || !data || size < 0) return Failed(7, paramErr);
    CurrentResFileScope scope(refNum);
    if (!scope.Valid()) return Failed(ResError(), ResError());

    Handle h = Get1Resource(type, id);
    const bool isNew = h == nullptr;
    if (!isNew) {  // reused: keeps its name
        SetHandleSize(h, size);
        if (MemError() != noErr || GetHandleSize(h) != size) {
            const OSErr cause = MemError();
            ReleaseResource(h);
            return Failed(3, cause);
        }
    } else {
        h = NewHandle(size);
        if (!h) return Failed(1, MemError());
    }
    BlockMoveData(data, *h, size);
    if (MemError() != noErr) {
        const OSErr cause = MemError();
        ReleaseResource(h);
        return Failed(4, cause);
    }
    if (isNew) {
        AddResource(h, type, id, name);
        if (OSErr err = ResError(); err != noErr) {
            // Until AddResource succeeds the handle is not yet a resource, so it is freed with
            // DisposeHandle rather than released.
            DisposeHandle(h);
            return Failed(err, err);
        }
    }
    // WriteResource writes only a resource marked as changed, so this mark must come first.
    ChangedResource(h);
    if (const OSErr cause = ResError(); cause != noErr) {
        ReleaseResource(h);
        return Failed(5, cause);
    }
    WriteResource(h);
    const OSErr cause = ResError();
    ReleaseResource(h);
    return cause == noErr ? 0 : Failed(6, cause);
}

SInt16 ReadResourceFromFile(ResType type, ResID id, void* dest, SInt32 maxSize, SInt16 refNum,
                            SInt32* sizeRead) {
    if (sizeRead) *sizeRead = 0;
    if (refNum == kNoFile) return 2;
    CurrentResFileScope scope(refNum);
    Handle h = scope.GetLoaded(type, id);
    if (!h) return 1;
    // Example: a 100-byte resource read with maxSize 40 copies 40 bytes; a negative maxSize copies
    // nothing.
    const SInt32 count = std::clamp<SInt32>(GetHandleSize(h), 0, std::max<SInt32>(maxSize, 0));
    if (count > 0) BlockMoveData(*h, dest, count);
    ReleaseResource(h);
    if (sizeRead) *sizeRead = count;
    return 0;
}

Handle ReadHandleFromFile(ResType type, ResID id, SInt16 refNum) {
    if (refNum == kNoFile) return nullptr;
    CurrentResFileScope scope(refNum);
    Handle h = scope.GetLoaded(type, id);
    // Detaching keeps the handle alive apart from the resource file and makes it the caller's to
    // dispose of.
    if (h) DetachResource(h);
    return h;
}

SInt16 ReadResourceToPtr(ResType type, ResID id, Ptr* ptr, SInt16 refNum) {
    if (ptr) *ptr = nullptr;
    if (refNum == kNoFile) return 2;
    CurrentResFileScope scope(refNum);
    Handle h = scope.GetLoaded(type, id);
    if (!h) return 1;
    const SInt32 size = GetHandleSize(h);
    Ptr block = ptr ? NewPtr(size) : nullptr;
    if (!block) {
        ReleaseResource(h);
        return 3;
    }
    if (size > 0) BlockMoveData(*h, block, size);
    ReleaseResource(h);
    *ptr = block;
    return 0;
}
