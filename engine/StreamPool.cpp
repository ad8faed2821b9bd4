#include "engine/StreamPool.h"

#include <sys/mman.h>

#include <new>

TStreamPool::TStreamPool() : mRecords(new StreamRecord[kRecords]) {
    void* p = mmap(nullptr, kBufferWindow * kRecords, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    mWindows = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

TStreamPool::~TStreamPool() {
    if (mWindows) munmap(mWindows, kBufferWindow * kRecords);
    delete[] mRecords;
}

StreamRecord* TStreamPool::Take(UInt32 bufferSize) noexcept {
    for (int i = 0; i < kRecords; ++i) {
        StreamRecord& r = mRecords[i];
        UInt8 expected = 0;
        if (r.inUse.load(std::memory_order_relaxed) != 0 ||
            !r.inUse.compare_exchange_strong(expected, 1, std::memory_order_acquire))
            continue;
        r.bufferSize = bufferSize;
        r.buffer = (mWindows && bufferSize <= kBufferWindow) ? mWindows + kBufferWindow * i : nullptr;
        r.open.store(0, std::memory_order_relaxed);
        r.busy.store(0, std::memory_order_relaxed);
        r.bytesRead.store(4, std::memory_order_relaxed);
        r.framesReady.store(0, std::memory_order_relaxed);
        r.finished.store(0, std::memory_order_relaxed);
        r.retired.store(0, std::memory_order_relaxed);
        return &r;
    }
    return nullptr;
}

void TStreamPool::Free(StreamRecord* r) noexcept {
    if (r->buffer) {
        // Only the bytes the reads wrote were ever backed; hand them back zeroed.
        std::size_t used = r->bufferSize;
        used = (used + 4095) & ~std::size_t(4095);
        if (used > kBufferWindow) used = kBufferWindow;
        madvise(r->buffer, used, MADV_DONTNEED);
        r->buffer = nullptr;
    }
    // The cleaner's marks are cleared here, on the cleaner's side, before the
    // record can be taken again: a cleaner that sees it taken must not see
    // the last use's retired mark, and `listed` is the cleaner's alone.
    r->retired.store(0, std::memory_order_relaxed);
    r->listed = 0;
    r->inUse.store(0, std::memory_order_release);
}
