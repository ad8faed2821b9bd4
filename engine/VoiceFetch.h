// Sample fetch of one voice for one block. A plain block (nothing in it
// reaches the sample's end, a loop end or the edge of what is in memory) is
// only described here, for the kernels; any other block is read and
// interpolated here, frame by frame, by one algorithm in sixteen variants
// (position width, channels, loop, streaming).
#pragma once

#include <type_traits>

#include "engine/CDRE.h"
#include "engine/RenderWork.h"
#include "engine/SampleWords.h"
#include "engine/StreamRing.h"

namespace fetch {

// ((s0 << 8) + ((s1 - s0) >> 4) * frac) >> 8 with a 64-bit middle: the
// product reaches 2^32 for a full-scale jump between neighbouring frames.
inline SInt32 Interpolate(SInt32 s0, SInt32 s1, UInt32 frac) {
    const SInt64 mid = (SInt64(s0) << 8) + SInt64((s1 - s0) >> 4) * SInt64(frac);
    return static_cast<SInt32>(mid >> 8);
}

struct Source {
    const char* data;       // resident data
    const char* buffer;     // the voice's stream ring (tape frame 0 four bytes on), or null
    UInt64 resident;        // frames in data
    UInt64 ready;           // tape frames in the ring, from this block's snapshot
    UInt32 bytes;           // per sample
    UInt32 stride;          // bytes per frame
    UInt32 mask;

    // Frame `frame` of the voice's sample; past the resident frames it is
    // tape frame frame - origin (the origin of the pass it belongs to).
    template <bool Stream>
    SInt32 Read(UInt64 frame, int channel, UInt64 origin) const {
        const UInt32 offset = (channel + 1) * bytes;
        if (Stream && frame >= kResidentStreamFrames) {
            const UInt64 t = frame - origin;
            if (!buffer || t >= ready) return 0;
            return WordToSample(LoadWord(buffer + (t & (kStreamRingFrames - 1)) * stride + offset), mask);
        }
        if (Stream && frame >= resident) return 0;
        return WordToSample(LoadWord(data + frame * stride + offset), mask);
    }
};

// Brings a position that passed the loop end back into the loop: as many
// loop lengths as that takes, subtracted at once and counted in `laps`.
inline UInt64 WrapIntoLoop(UInt64 pos, UInt64 loopEnd, UInt64 loopLength, UInt64& laps) {
    if ((pos >> 12) <= loopEnd) return pos;
    const UInt64 over = (pos >> 12) - loopEnd - 1;
    laps += over / (loopLength >> 12) + 1;
    return pos - (over / (loopLength >> 12) + 1) * loopLength;
}
inline UInt64 WrapIntoLoop(UInt64 pos, UInt64 loopEnd, UInt64 loopLength) {
    UInt64 laps = 0;
    return WrapIntoLoop(pos, loopEnd, loopLength, laps);
}

struct Result {
    int produced;
    UInt64 partner;  // partner frame of the last frame produced: the stream's play point
    bool ended;
};

// A plain block's frames, one frame at a time: the baseline kernel.
template <int Bytes, int Channels>
void RunPlain(const TBlockFrames& b, int n, SInt32* left, SInt32* right) {
    constexpr UInt32 stride = UInt32(Bytes) * Channels;
    UInt32 rel = b.rel;
    for (int i = 0; i < n; ++i) {
        const char* f0 = b.first + (rel >> 12) * stride;
        const UInt32 frac = rel & 4095;
        left[i] = Interpolate(SampleAt<Bytes>(f0), SampleAt<Bytes>(f0 + stride), frac);
        if constexpr (Channels == 2)
            right[i] = Interpolate(SampleAt<Bytes>(f0 + Bytes), SampleAt<Bytes>(f0 + stride + Bytes), frac);
        rel += b.inc;
    }
}

inline void FetchPlainBaseline(const TBlockFrames& b, int n, SInt32* left, SInt32* right) {
    using Plain = void (*)(const TBlockFrames&, int, SInt32*, SInt32*);
    static constexpr Plain kPlain[4][2] = {{RunPlain<1, 1>, RunPlain<1, 2>}, {RunPlain<2, 1>, RunPlain<2, 2>},
                                           {RunPlain<3, 1>, RunPlain<3, 2>}, {RunPlain<4, 1>, RunPlain<4, 2>}};
    kPlain[b.bytes - 1][b.stride == b.bytes ? 0 : 1](b, n, left, right);
}

// The frame-by-frame fetch of a block that is not plain.
template <bool Pos64, bool Stereo, bool Loop, bool Stream>
Result RunFrames(CDRE& e, int v, const Source& src, UInt64 increment, int n, SInt32* left, SInt32* right) {
    using Pos = std::conditional_t<Pos64, UInt64, UInt32>;
    Pos pos = Pos64 ? Pos(e.voicePos64[v]) : Pos(e.voicePos[v]);
    const UInt64 last = Pos64 ? e.voiceLastFrame64[v] : e.voiceLastFrame[v];
    const UInt64 loopStart = Pos64 ? e.voiceLoopStart64[v] : e.voiceLoopStart[v];
    const UInt64 loopEnd = Pos64 ? e.voiceLoopEnd64[v] : e.voiceLoopEnd[v];
    const UInt64 loopLength = (loopEnd - loopStart + 1) << 12;
    const UInt64 endPos = last << 12;
    const Pos inc = static_cast<Pos>(increment);
    Result r{0, 0, false};
    // Streamed frames: tape frames of the current pass through the loop, and
    // how far back each further pass puts them (the loop's streamed frames).
    UInt64 origin = Stream ? e.voiceTapeOrigin[v] : 0;
    const UInt64 lapFrames = Stream && Loop ? TapeLapFrames(loopStart, loopEnd) : 0;
    UInt64 laps = 0;
    for (int i = 0; i < n; ++i) {
        const UInt64 f = UInt64(pos) >> 12;
        const UInt32 frac = static_cast<UInt32>(pos) & 4095;
        UInt64 partner;
        UInt64 partnerOrigin = origin;  // the loop end's partner lies on the next pass
        if (Loop) {
            partner = f >= loopEnd ? loopStart : f + 1;
            if (f >= loopEnd) partnerOrigin = origin - lapFrames;
        } else {
            partner = f >= last ? last : f + 1;
        }
        left[i] = Interpolate(src.Read<Stream>(f, 0, origin), src.Read<Stream>(partner, 0, partnerOrigin), frac);
        if (Stereo)
            right[i] = Interpolate(src.Read<Stream>(f, 1, origin), src.Read<Stream>(partner, 1, partnerOrigin), frac);
        r.partner = partner;
        r.produced = i + 1;
        const Pos before = pos;
        pos = static_cast<Pos>(pos + inc);
        if (Loop) {
            laps = 0;
            pos = static_cast<Pos>(WrapIntoLoop(UInt64(pos), loopEnd, loopLength, laps));
            origin -= laps * lapFrames;
        } else if (UInt64(pos) > endPos || pos < before) {
            r.ended = true;
            break;
        }
    }
    if (Pos64)
        e.voicePos64[v] = pos;
    else
        e.voicePos[v] = static_cast<UInt32>(pos);
    if (Stream) e.voiceTapeOrigin[v] = origin;
    return r;
}

// Voice v's block of n frames: a plain block is described in `block` (its
// `first` set) and the voice's position moves past it; any other block is
// fetched into left and right (block.first null).
Result PlanOrFetch(CDRE& e, int v, const Source& src, bool streaming, UInt64 increment, int n, TBlockFrames& block,
                   SInt32* left, SInt32* right);

}  // namespace fetch
