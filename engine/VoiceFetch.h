// Sample fetch of one voice for one block: reads and interpolates the
// voice's frames into its sample buffers. One algorithm in sixteen variants
// (position width, channels, loop, streaming), chosen once per block.
#pragma once

#include <cstring>

#include "engine/CDRE.h"

namespace fetch {

// Keeps the sample's own bytes of a little-endian word and brings it to the 24-bit scale.
inline SInt32 WordToSample(UInt32 word, UInt32 mask) {
    return static_cast<SInt32>(word & mask) >> 8;
}

inline UInt32 LoadWord(const char* p) {
    UInt32 w;
    std::memcpy(&w, p, 4);
    return w;
}

constexpr UInt32 kByteMask[5] = {0, 0xFF000000u, 0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu};

// ((s0 << 8) + ((s1 - s0) >> 4) * frac) >> 8 with a 64-bit middle: the
// product reaches 2^32 for a full-scale jump between neighbouring frames.
inline SInt32 Interpolate(SInt32 s0, SInt32 s1, UInt32 frac) {
    const SInt64 mid = (SInt64(s0) << 8) + SInt64((s1 - s0) >> 4) * SInt64(frac);
    return static_cast<SInt32>(mid >> 8);
}

struct Source {
    const char* data;       // resident data
    const char* buffer;     // stream buffer (frames from 65536 on), or null
    UInt64 resident;        // frames in data
    UInt64 ready;           // frames in buffer, from this block's snapshot
    UInt32 bytes;           // per sample
    UInt32 stride;          // bytes per frame
    UInt32 mask;

    template <bool Stream>
    SInt32 Read(UInt64 frame, int channel) const {
        const UInt32 offset = (channel + 1) * bytes;
        if (Stream && frame >= kResidentStreamFrames) {
            const UInt64 f = frame - kResidentStreamFrames;
            if (!buffer || f >= ready) return 0;
            return WordToSample(LoadWord(buffer + f * stride + offset), mask);
        }
        if (Stream && frame >= resident) return 0;
        return WordToSample(LoadWord(data + frame * stride + offset), mask);
    }
};

struct Result {
    int produced;
    UInt64 partner;  // partner frame of the last frame produced: the stream's play point
    bool ended;
};

template <bool Pos64, bool Stereo, bool Loop, bool Stream>
Result Run(CDRE& e, int v, const Source& src, UInt64 increment, int n, SInt32* left, SInt32* right) {
    using Pos = std::conditional_t<Pos64, UInt64, UInt32>;
    Pos pos = Pos64 ? Pos(e.voicePos64[v]) : Pos(e.voicePos[v]);
    const UInt64 last = Pos64 ? e.voiceLastFrame64[v] : e.voiceLastFrame[v];
    const UInt64 loopStart = Pos64 ? e.voiceLoopStart64[v] : e.voiceLoopStart[v];
    const UInt64 loopEnd = Pos64 ? e.voiceLoopEnd64[v] : e.voiceLoopEnd[v];
    const UInt64 loopLength = (loopEnd - loopStart + 1) << 12;
    const UInt64 endPos = last << 12;
    const Pos inc = static_cast<Pos>(increment);
    Result r{0, 0, false};
    for (int i = 0; i < n; ++i) {
        const UInt64 f = UInt64(pos) >> 12;
        const UInt32 frac = static_cast<UInt32>(pos) & 4095;
        UInt64 partner;
        if (Loop)
            partner = f >= loopEnd ? loopStart : f + 1;
        else
            partner = f >= last ? last : f + 1;
        left[i] = Interpolate(src.Read<Stream>(f, 0), src.Read<Stream>(partner, 0), frac);
        if (Stereo) right[i] = Interpolate(src.Read<Stream>(f, 1), src.Read<Stream>(partner, 1), frac);
        r.partner = partner;
        r.produced = i + 1;
        const Pos before = pos;
        pos = static_cast<Pos>(pos + inc);
        if (Loop) {
            if ((UInt64(pos) >> 12) > loopEnd) {
                // As many loop lengths as bring the position back inside the loop.
                const UInt64 over = (UInt64(pos) >> 12) - loopEnd - 1;
                pos = static_cast<Pos>(UInt64(pos) - (over / (loopLength >> 12) + 1) * loopLength);
            }
        } else if (UInt64(pos) > endPos || pos < before) {
            r.ended = true;
            break;
        }
    }
    if (Pos64)
        e.voicePos64[v] = pos;
    else
        e.voicePos[v] = static_cast<UInt32>(pos);
    return r;
}

}  // namespace fetch
