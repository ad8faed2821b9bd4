// How the engine reads a sample: the little-endian 32-bit word that ends with
// the sample's last byte, only the sample's own (top) bytes kept, shifted
// right by 8, so every width comes out on a 24-bit scale.
#pragma once

#include <cstring>

#include "platform/carbon/MacTypes.h"

namespace fetch {

constexpr UInt32 kByteMask[5] = {0, 0xFF000000u, 0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu};

inline UInt32 LoadWord(const char* p) {
    UInt32 w;
    std::memcpy(&w, p, 4);
    return w;
}

inline SInt32 WordToSample(UInt32 word, UInt32 mask) {
    return static_cast<SInt32>(word & mask) >> 8;
}

// The sample that starts at `sample` (the data's four-byte lead keeps the
// word inside the block for the first samples).
template <int Bytes>
inline SInt32 SampleAt(const char* sample) {
    return WordToSample(LoadWord(sample + Bytes - 4), kByteMask[Bytes]);
}

}  // namespace fetch
