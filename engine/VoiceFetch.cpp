#include "engine/VoiceFetch.h"

#include <algorithm>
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
    const bool pos64 = e.voiceLastFrame64[v] > kPos32LastFrame;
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
        } else if (firstFrame >= kResidentStreamFrames && src.buffer) {
            // From the voice's ring: the tape frames of this pass that are in
            // and do not run past the ring's end, which must hold the frames
            // up to the last partner and one more (the AVX2 kernels read a few
            // bytes past it).
            const UInt64 first = firstFrame - e.voiceTapeOrigin[v];
            const UInt64 slot = first & (kStreamRingFrames - 1);
            const UInt64 inRing = std::min(src.ready > first ? src.ready - first : 0, kStreamRingFrames - slot);
            if (lastFrame + 2 - firstFrame < inRing) {
                frames = src.buffer + 4 + slot * src.stride;
                firstIndex = firstFrame;
                frameEnd = firstFrame + inRing;
            }
        }
    }
    if (!frames) {
        const int variant = (pos64 ? 8 : 0) | (stereo ? 4 : 0) | (loop ? 2 : 0) | (streaming ? 1 : 0);
        return kFrames[variant](e, v, src, increment, n, left, right);
    }

    block = TBlockFrames{frames + (firstFrame - firstIndex) * src.stride, UInt32(pos & 4095), UInt32(increment),
                         src.bytes, src.stride, (frameEnd - firstFrame) * src.stride};
    const UInt64 after = pos + UInt64(n) * increment;
    const UInt64 loopLength = (loopEnd - loopStart + 1) << 12;
    Result r{n, lastFrame + 1, false};
    UInt64 laps = 0;
    if (pos64) {
        e.voicePos64[v] = loop ? WrapIntoLoop(after, loopEnd, loopLength, laps) : after;
        r.ended = !loop && after > (last << 12);
    } else {
        const UInt32 wrapped = static_cast<UInt32>(after);
        e.voicePos[v] = loop ? static_cast<UInt32>(WrapIntoLoop(wrapped, loopEnd, loopLength, laps)) : wrapped;
        r.ended = !loop && (after > (last << 12) || after > 0xFFFFFFFFull);
    }
    // Each pass through a loop that streams puts its frames further on the tape.
    if (streaming && laps != 0) e.voiceTapeOrigin[v] -= laps * TapeLapFrames(loopStart, loopEnd);
    return r;
}

}  // namespace fetch
