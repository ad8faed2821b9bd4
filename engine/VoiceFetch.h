// Sample fetch of one voice for one block: reads and interpolates the
// voice's frames into its sample buffers. One algorithm in sixteen variants
// (position width, channels, loop, streaming), chosen once per block.
#pragma once

#include "engine/CDRE.h"
#include "engine/FetchVector.h"
#include "engine/SampleWords.h"

namespace fetch {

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

// Brings a position that passed the loop end back into the loop: as many
// loop lengths as that takes, subtracted at once.
inline UInt64 WrapIntoLoop(UInt64 pos, UInt64 loopEnd, UInt64 loopLength) {
    if ((pos >> 12) <= loopEnd) return pos;
    const UInt64 over = (pos >> 12) - loopEnd - 1;
    return pos - (over / (loopLength >> 12) + 1) * loopLength;
}

struct Result {
    int produced;
    UInt64 partner;  // partner frame of the last frame produced: the stream's play point
    bool ended;
};

// The block's frames when nothing in it reaches an end, a loop end or the
// edge of what is in memory: every partner frame is the next frame and the
// position only moves on. `frames` points at frame 0's first sample.
template <int Bytes, int Channels>
void RunPlain(const char* frames, UInt64 pos, UInt64 inc, int n, SInt32* left, SInt32* right) {
    constexpr UInt64 stride = UInt64(Bytes) * Channels;
    for (int i = 0; i < n; ++i) {
        const char* f0 = frames + (pos >> 12) * stride;
        const UInt32 frac = UInt32(pos) & 4095;
        left[i] = Interpolate(SampleAt<Bytes>(f0), SampleAt<Bytes>(f0 + stride), frac);
        if constexpr (Channels == 2)
            right[i] = Interpolate(SampleAt<Bytes>(f0 + Bytes), SampleAt<Bytes>(f0 + stride + Bytes), frac);
        pos += inc;
    }
}

constexpr PlainFn kPlain[4][2] = {{RunPlain<1, 1>, RunPlain<1, 2>}, {RunPlain<2, 1>, RunPlain<2, 2>},
                                  {RunPlain<3, 1>, RunPlain<3, 2>}, {RunPlain<4, 1>, RunPlain<4, 2>}};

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

    // Plain blocks: the last frame read (the partner of the last frame
    // produced) lies before the sample's or loop's end and inside the memory
    // that holds the first one.
    const UInt64 lastFrame = (UInt64(pos) + UInt64(n - 1) * increment) >> 12;
    const UInt64 firstFrame = UInt64(pos) >> 12;
    const char* frames = nullptr;
    UInt64 firstIndex = 0;  // frame number of frames[0]
    if (lastFrame < (Loop ? loopEnd : last)) {
        if (!Stream || lastFrame + 1 < src.resident) {
            if (lastFrame + 1 < (Stream ? (src.resident < kResidentStreamFrames ? src.resident : kResidentStreamFrames)
                                        : UInt64(~0ull)))
                frames = src.data + 4;
        } else if (firstFrame >= kResidentStreamFrames && src.buffer &&
                   lastFrame + 1 < kResidentStreamFrames + src.ready) {
            frames = src.buffer + 4;
            firstIndex = kResidentStreamFrames;
        }
    }
    if (frames && src.bytes >= 1 && src.bytes <= 4 && src.stride == src.bytes * (Stereo ? 2 : 1) ) {
        PlainFn plain = increment < kVectorIncrementLimit ? VectorPlainFetch(src.bytes, Stereo ? 2 : 1) : nullptr;
        if (!plain) plain = kPlain[src.bytes - 1][Stereo ? 1 : 0];
        plain(frames, UInt64(pos) - (firstIndex << 12), increment, n, left, right);
        // Ask for the next block's frames now: sixty-four voices read more
        // streams than the processor follows by itself.
        const char* next = frames + (lastFrame + 1 - firstIndex) * src.stride;
        const UInt64 nextBytes = ((UInt64(n) * increment) >> 12) * src.stride + 64;
        for (UInt64 b = 64; b <= nextBytes && b <= 512; b += 64) __builtin_prefetch(next + b);
        const UInt64 after = UInt64(pos) + UInt64(n) * increment;
        r.produced = n;
        r.partner = lastFrame + 1;
        pos = static_cast<Pos>(after);
        if (Loop) {
            pos = static_cast<Pos>(WrapIntoLoop(UInt64(pos), loopEnd, loopLength));
        } else if (after > endPos || (!Pos64 && after > 0xFFFFFFFFull)) {
            r.ended = true;
        }
        if (Pos64)
            e.voicePos64[v] = pos;
        else
            e.voicePos[v] = static_cast<UInt32>(pos);
        return r;
    }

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
            pos = static_cast<Pos>(WrapIntoLoop(UInt64(pos), loopEnd, loopLength));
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
