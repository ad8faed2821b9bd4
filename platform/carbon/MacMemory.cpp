// Memory Manager over malloc.
//
// A handle points at the first field of a small block record that lives until
// DisposeHandle, so the master pointer itself never moves; the data it points
// at moves only when SetHandleSize grows or shrinks an unlocked handle.
// Non-relocatable blocks carry their size in a header before the data.
#include "MacMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

thread_local OSErr tLastMemError = noErr;

OSErr Report(OSErr err) {
    tLastMemError = err;
    return err;
}

// Handle state bits, as HGetState reports them.
constexpr SInt8 kLockedBit = SInt8(0x80);
constexpr SInt8 kPurgeableBit = 0x40;
constexpr SInt8 kResourceBit = 0x20;

struct HandleBlock {
    Ptr data;  // the master pointer: must stay the first field
    Size size;
    SInt8 state;
};
static_assert(offsetof(HandleBlock, data) == 0);

HandleBlock* BlockOf(Handle h) { return reinterpret_cast<HandleBlock*>(h); }

// malloc(0) may answer null; a zero-sized block still gets a real address so
// that a valid handle never has a null master pointer.
Ptr AllocateData(Size byteCount, bool clear) {
    std::size_t bytes = byteCount > 0 ? std::size_t(byteCount) : 1;
    void* p = clear ? std::calloc(1, bytes) : std::malloc(bytes);
    return static_cast<Ptr>(p);
}

// Blocks from this size on have their pages backed in one request.
constexpr std::size_t kBackedInOneGo = 64 * 1024;

// Backs the whole pages of a block about to be written whole: one request to
// the kernel instead of a fault per page. A kernel without the request
// (before Linux 5.14) backs them as they are written, as it would anyway.
void BackPages(void* data, std::size_t bytes) {
    if (bytes < kBackedInOneGo) return;
    static const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

Handle MakeHandle(Size byteCount, bool clear = true) {
    if (byteCount < 0) {
        Report(memFullErr);
        return nullptr;
    }
    auto* block = static_cast<HandleBlock*>(std::malloc(sizeof(HandleBlock)));
    if (!block) {
        Report(memFullErr);
        return nullptr;
    }
    block->data = AllocateData(byteCount, clear);
    if (!block->data) {
        std::free(block);
        Report(memFullErr);
        return nullptr;
    }
    block->size = byteCount;
    block->state = 0;
    Report(noErr);
    return &block->data;
}

// Non-relocatable blocks: a header keeps the size; 16 bytes keep the data aligned.
struct alignas(16) PtrHeader {
    Size size;
};
static_assert(sizeof(PtrHeader) == 16);

Ptr MakePtr(Size byteCount, bool clear) {
    if (byteCount < 0 || std::size_t(byteCount) > SIZE_MAX - sizeof(PtrHeader)) {
        Report(memFullErr);
        return nullptr;
    }
    std::size_t bytes = sizeof(PtrHeader) + std::size_t(byteCount);
    void* raw = clear ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!raw) {
        Report(memFullErr);
        return nullptr;
    }
    auto* header = new (raw) PtrHeader{byteCount};
    Report(noErr);
    return reinterpret_cast<Ptr>(header + 1);
}

PtrHeader* HeaderOf(Ptr p) { return reinterpret_cast<PtrHeader*>(p) - 1; }

}  // namespace

OSErr MemError() { return tLastMemError; }

Handle NewHandle(Size byteCount) { return MakeHandle(byteCount); }
Handle NewHandleClear(Size byteCount) { return MakeHandle(byteCount); }
Handle NewHandleToFill(Size byteCount) {
    Handle h = MakeHandle(byteCount, false);
    if (h) BackPages(*h, std::size_t(byteCount));
    return h;
}

void DisposeHandle(Handle h) {
    if (!h) {
        Report(nilHandleErr);
        return;
    }
    HandleBlock* block = BlockOf(h);
    std::free(block->data);
    std::free(block);
    Report(noErr);
}

Size GetHandleSize(Handle h) {
    if (!h) {
        Report(nilHandleErr);
        return 0;
    }
    Report(noErr);
    return BlockOf(h)->size;
}

void SetHandleSize(Handle h, Size newSize) {
    if (!h) {
        Report(nilHandleErr);
        return;
    }
    if (newSize < 0) {
        Report(memFullErr);
        return;
    }
    HandleBlock* block = BlockOf(h);
    if (newSize == block->size) {
        Report(noErr);
        return;
    }
    if (block->state & kLockedBit) {
        // A locked block keeps its address: it may shrink in place, never grow.
        if (newSize > block->size) {
            Report(memLockedErr);
            return;
        }
        block->size = newSize;
        Report(noErr);
        return;
    }
    void* moved = std::realloc(block->data, newSize > 0 ? std::size_t(newSize) : 1);
    if (!moved) {
        Report(memFullErr);
        return;
    }
    block->data = static_cast<Ptr>(moved);
    if (newSize > block->size) std::memset(block->data + block->size, 0, std::size_t(newSize - block->size));
    block->size = newSize;
    Report(noErr);
}

void HLock(Handle h) {
    if (!h) {
        Report(nilHandleErr);
        return;
    }
    BlockOf(h)->state = SInt8(BlockOf(h)->state | kLockedBit);
    Report(noErr);
}

void HLockHi(Handle h) { HLock(h); }

void HUnlock(Handle h) {
    if (!h) {
        Report(nilHandleErr);
        return;
    }
    BlockOf(h)->state = SInt8(BlockOf(h)->state & ~kLockedBit);
    Report(noErr);
}

// There is no heap compaction here, so moving a block high changes nothing.
void MoveHHi(Handle h) { Report(h ? noErr : nilHandleErr); }

SInt8 HGetState(Handle h) {
    if (!h) {
        Report(nilHandleErr);
        return 0;
    }
    Report(noErr);
    return BlockOf(h)->state;
}

void HSetState(Handle h, SInt8 flags) {
    if (!h) {
        Report(nilHandleErr);
        return;
    }
    BlockOf(h)->state = SInt8(flags & (kLockedBit | kPurgeableBit | kResourceBit));
    Report(noErr);
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, SInt32 size) {
    if (!dstHndl || size < 0 || (size > 0 && !srcPtr)) return Report(paramErr);
    *dstHndl = nullptr;
    Handle h = MakeHandle(size);
    if (!h) return Report(memFullErr);
    if (size > 0) std::memcpy(*h, srcPtr, std::size_t(size));
    *dstHndl = h;
    return Report(noErr);
}

OSErr PtrAndHand(const void* ptr, Handle h, SInt32 size) {
    if (!h) return Report(nilHandleErr);
    if (size < 0 || (size > 0 && !ptr)) return Report(paramErr);
    Size oldSize = BlockOf(h)->size;
    if (size > SInt32(0x7FFFFFFF) - oldSize) return Report(memFullErr);
    // ptr may point into h's own data, which the resize can move.
    auto src = static_cast<const char*>(ptr);
    bool insideH = size > 0 && src >= *h && src < *h + oldSize;
    std::ptrdiff_t offsetInH = insideH ? src - *h : 0;
    SetHandleSize(h, oldSize + size);
    if (MemError() != noErr) return MemError();
    if (insideH) src = *h + offsetInH;
    if (size > 0) std::memmove(*h + oldSize, src, std::size_t(size));
    return Report(noErr);
}

OSErr HandAndHand(Handle a, Handle b) {
    if (!a || !b) return Report(nilHandleErr);
    Size aSize = BlockOf(a)->size;
    Size bSize = BlockOf(b)->size;
    if (aSize > SInt32(0x7FFFFFFF) - bSize) return Report(memFullErr);
    SetHandleSize(b, bSize + aSize);
    if (MemError() != noErr) return MemError();
    // Read a's master pointer after the resize: a and b may be the same handle.
    if (aSize > 0) std::memmove(*b + bSize, *a, std::size_t(aSize));
    return Report(noErr);
}

OSErr HandToHand(Handle* h) {
    if (!h || !*h) return Report(nilHandleErr);
    Handle copy = nullptr;
    OSErr err = PtrToHand(**h, &copy, BlockOf(*h)->size);
    if (err != noErr) return err;
    *h = copy;
    return Report(noErr);
}

Ptr NewPtr(Size byteCount) { return MakePtr(byteCount, false); }
Ptr NewPtrClear(Size byteCount) { return MakePtr(byteCount, true); }

void DisposePtr(Ptr p) {
    if (!p) {
        Report(noErr);
        return;
    }
    PtrHeader* header = HeaderOf(p);
    header->~PtrHeader();
    std::free(header);
    Report(noErr);
}

Size GetPtrSize(Ptr p) {
    if (!p) {
        Report(nilHandleErr);
        return 0;
    }
    Report(noErr);
    return HeaderOf(p)->size;
}

void BlockMoveData(const void* src, void* dst, Size byteCount) {
    if (byteCount > 0 && src && dst) std::memmove(dst, src, std::size_t(byteCount));
}

void BlockMove(const void* src, void* dst, Size byteCount) { BlockMoveData(src, dst, byteCount); }
