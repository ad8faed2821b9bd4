// Test helpers for the sample store: keys told apart by one number, and
// blocks of 16-bit samples filled with one byte.
#pragma once

#include <cstring>

#include "engine/SampleStore.h"
#include "platform/carbon/MacMemory.h"

namespace storetest {

// The key of a file numbered inode, read whole.
inline TSampleKey KeyNumber(UInt64 inode) {
    TSampleKey key;
    key.data = TFileStamp{1, inode, 100, 5, 6};
    key.form = -3;
    key.frameLimit = 0x7FFFFFFF;
    return key;
}

// A block of `bytes` data bytes after the lead, every byte fill (the lead too).
inline bool FillBlock(TSampleBlock& block, Size bytes, char fill) {
    block.block = NewHandle(bytes + 4);
    std::memset(*block.block, fill, static_cast<std::size_t>(bytes + 4));
    block.facts.bytesPerSample = 2;
    block.facts.channels = 1;
    block.facts.frames = static_cast<UInt32>(bytes / 2);
    block.facts.totalFrames = block.facts.frames;
    return true;
}

}  // namespace storetest
