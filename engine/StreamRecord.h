// The record of one disk stream: a voice playing a zone longer than 65536
// frames reads the rest of its sample from the file into its own buffer.
// Records live in a pool made with the engine; the render call takes them,
// the I/O worker's completion routines update them, CleanStreams and
// DeleteStreams give them back.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/carbon/Files.h"

struct StreamRecord {
    ParamBlockRec readBlock;    // reads and the close; first member
    HParamBlockRec openBlock;   // the open; second member
    UInt32 bufferSize = 0;      // bytes, a multiple of 4096
    Ptr buffer = nullptr;       // null when the take failed
    std::atomic<UInt8> open{0};
    std::atomic<UInt8> busy{0};  // a File Manager call is pending
    UInt32 bytesPerSample = 0;
    UInt32 channels = 0;
    // Bytes in the buffer counting the four-byte lead; starts at 4. Written by
    // the read completion before it clears busy.
    std::atomic<UInt32> bytesRead{4};
    // Frames from frame 65536 on that are in the buffer.
    std::atomic<UInt32> framesReady{0};
    UInt8 swap = 0;
    UInt8 swapScratch[4]{};

    // Bookkeeping of this implementation.
    UInt32 dataBytes = 0;          // bytes of sample data after frame 65536 in the file
    SInt64 firstReadOffset = 0;    // file offset of frame 65536
    std::atomic<UInt8> finished{0};  // no further read: end reached or a call failed
    std::atomic<UInt8> inUse{0};     // taken from the pool
    std::atomic<UInt8> retired{0};   // its voice let go of it; waiting to be closed and freed
    UInt8 listed = 0;                // on the close list (cleaner's thread only)
    Str63 fileName{};                // the open block's name points here
};

// The record that holds a parameter block (the completion routines get only the block).
inline StreamRecord* RecordOfReadBlock(ParamBlockRec* pb) {
    return reinterpret_cast<StreamRecord*>(reinterpret_cast<char*>(pb) -
                                           offsetof(StreamRecord, readBlock));
}
inline StreamRecord* RecordOfOpenBlock(HParamBlockRec* pb) {
    return reinterpret_cast<StreamRecord*>(reinterpret_cast<char*>(pb) -
                                           offsetof(StreamRecord, openBlock));
}
