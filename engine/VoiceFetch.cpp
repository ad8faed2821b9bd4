#include "engine/VoiceFetch.h"

#include <array>
#include <utility>

namespace fetch {
namespace {

using FramesFn = Result (*)(CDRE&, int, const Source&, UInt64, int, SInt32*, SInt32*);

template <int Bits>
constexpr FramesFn MakeFrames() {
    return &RunFrames<(Bits & 8) != 0, (Bits & 4) != 0, (Bits & 2) != 0, (Bits & 1) != 0>;
}

template <int... I>
constexpr auto FramesTable(std::integer_sequence<int, I...>) {
    return std::array<FramesFn, sizeof...(I)>{{MakeFrames<I>()...}};
}

constexpr auto kFrames = FramesTable(std::make_integer_sequence<int, 16>());

}  // namespace

Result PlanOrFetch(CDRE& e, int v, const Source& src, bool streaming, UInt64 increment, int n, TBlockFrames& block,
                   SInt32* left, SInt32* right) {
    const bool pos64 = e.voiceLastFrame64[v] > 1048575;
    const bool stereo = e.voiceStereo[v] != 0;
    const bool loop = e.voiceLooping[v] != 0;
    block.first = nullptr;
    const UInt64 pos = pos64 ? e.voicePos64[v] : e.voicePos[v];
    const UInt64 last = pos64 ? e.voiceLastFrame64[v] : e.voiceLastFrame[v];
    const UInt64 loopStart = pos64 ? e.voiceLoopStart64[v] : e.voiceLoopStart[v];
    const UInt64 loopEnd = pos64 ? e.voiceLoopEnd64[v] : e.voiceLoopEnd[v];

    // Plain: the last frame read (the partner of the last frame produced)
    // lies before the sample's or loop's end and inside the memory that
    // holds the first one.
    const UInt64 lastFrame = (pos + UInt64(n - 1) * increment) >> 12;
    const UInt64 firstFrame = pos >> 12;
    const char* frames = nullptr;
    UInt64 firstIndex = 0;  // frame number of frames[0]
    UInt64 frameEnd = 0;    // frame number past the memory's last frame
    if (increment < kPlainIncrementLimit && src.bytes >= 1 && src.bytes <= 4 &&
        src.stride == src.bytes * (stereo ? 2 : 1) && lastFrame < (loop ? loopEnd : last)) {
        if (!streaming || lastFrame + 1 < src.resident) {
            if (!streaming || lastFrame + 1 < kResidentStreamFrames) {
                frames = src.data + 4;
                frameEnd = src.resident;
            }
        } else if (firstFrame >= kResidentStreamFrames && src.buffer &&
                   lastFrame + 1 < kResidentStreamFrames + src.ready) {
            frames = src.buffer + 4;
            firstIndex = kResidentStreamFrames;
            frameEnd = kResidentStreamFrames + src.ready;
        }
    }
    if (!frames) {
        const int variant = (pos64 ? 8 : 0) | (stereo ? 4 : 0) | (loop ? 2 : 0) | (streaming ? 1 : 0);
        return kFrames[variant](e, v, src, increment, n, left, right);
    }

    block = TBlockFrames{frames + (firstFrame - firstIndex) * src.stride, UInt32(pos & 4095), UInt32(increment),
                         src.bytes, src.stride, (frameEnd - firstFrame) * src.stride};
    // Ask for the next block's frames now: sixty-four voices read more
    // streams than the processor follows by itself.
    const char* next = frames + (lastFrame + 1 - firstIndex) * src.stride;
    const UInt64 nextBytes = ((UInt64(n) * increment) >> 12) * src.stride + 64;
    for (UInt64 b = 64; b <= nextBytes && b <= 512; b += 64) __builtin_prefetch(next + b);

    const UInt64 after = pos + UInt64(n) * increment;
    const UInt64 loopLength = (loopEnd - loopStart + 1) << 12;
    Result r{n, lastFrame + 1, false};
    if (pos64) {
        e.voicePos64[v] = loop ? WrapIntoLoop(after, loopEnd, loopLength) : after;
        r.ended = !loop && after > (last << 12);
    } else {
        const UInt32 wrapped = static_cast<UInt32>(after);
        e.voicePos[v] = loop ? static_cast<UInt32>(WrapIntoLoop(wrapped, loopEnd, loopLength)) : wrapped;
        r.ended = !loop && (after > (last << 12) || after > 0xFFFFFFFFull);
    }
    return r;
}

}  // namespace fetch
