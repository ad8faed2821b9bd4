// The pool of stream records and read buffers, made when the engine is built,
// so that starting a stream inside the render call allocates nothing. Each
// record owns a fixed window of reserved address space for its buffer; pages
// are backed only as reads fill them and are handed back when it is freed.
#pragma once

#include <cstddef>

#include "engine/StreamRecord.h"

class TStreamPool {
public:
    static constexpr int kRecords = 128;
    static constexpr std::size_t kBufferWindow = std::size_t(512) << 20;  // bytes per record

    TStreamPool();
    ~TStreamPool();
    TStreamPool(const TStreamPool&) = delete;
    TStreamPool& operator=(const TStreamPool&) = delete;

    // Render side: a fresh record, or null when every record is taken. Its
    // buffer is null when bufferSize does not fit a window (a failed take).
    StreamRecord* Take(UInt32 bufferSize) noexcept;
    // Cleaner side: the record's pages go back to the system, the record to the pool.
    void Free(StreamRecord* record) noexcept;

    StreamRecord& operator[](int i) noexcept { return mRecords[i]; }

private:
    StreamRecord* mRecords;
    char* mWindows = nullptr;  // kRecords windows, null when the reservation failed
};
