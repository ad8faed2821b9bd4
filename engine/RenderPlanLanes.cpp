// The plan step's usual case eight voices at a time (the AVX2 and AVX-512
// sets): a voice with a 32-bit position whose block is plain and lies in the
// frames held in memory or, in stream mode, in the filled part of its ring.
// Each lane does one voice's scalar arithmetic (LaneMath.h), as the plan one
// voice at a time does it (RenderPlan.cpp, VoiceFetch.cpp), and the plans are
// written eight voices at a time; a position that passes its loop end is
// brought back lane by lane (a division, once per pass).
#include <cstdint>
#include <cstring>

#include "engine/CDRE.h"
#include "engine/LaneMath.h"
#include "engine/PlanSteps.h"
#include "engine/RenderPlan.h"
#include "engine/StreamRing.h"
#include "engine/VoiceFetch.h"

namespace {

using namespace lanes;

// Eight lanes of 64-bit values in memory.
typedef UInt64 QuadsStore __attribute__((vector_size(kLanes * 8), aligned(8), may_alias));

LANE_INLINE QuadsStore* QuadsAt(void* p) {
    return reinterpret_cast<QuadsStore*>(p);
}

// The lanes' signed bytes as 32-bit lanes.
LANE_INLINE Vec<Ints> SignedBytes(const SInt8* p) {
    SInt8 bytes[kLanes];
    std::memcpy(bytes, p, kLanes);
    Ints out;
    for (int k = 0; k < kLanes; ++k) out[k] = bytes[k];
    return out;
}

// Files the lanes in `plain` (bit k for lane k, voice v0 + k) in their
// pairs' sets by kind.
LANE_INLINE void FileEight(TRenderWork& work, int v0, unsigned plain, const Vec<Ints>& pair, unsigned narrow,
                           unsigned stereo, unsigned filtered) {
    const unsigned pairBit0 = MaskOf((pair.v & 1) != 0), pairBit1 = MaskOf((pair.v & 2) != 0);
    for (int p = 0; p < kOutputPairs; ++p) {
        const unsigned inPair = plain & ((p & 1) ? pairBit0 : ~pairBit0) & ((p & 2) ? pairBit1 : ~pairBit1);
        if (!inPair) continue;
        TPairPlans& pp = work.byPair[p];
        pp.filtered |= UInt64(inPair & filtered) << v0;
        const unsigned unfiltered = inPair & ~filtered;
        for (int wide = 0; wide < 2; ++wide)
            for (int sides = 0; sides < 2; ++sides)
                pp.plain[1 - wide][sides] |=
                    UInt64(unfiltered & (wide ? ~narrow : narrow) & (sides ? stereo : ~stereo)) << v0;
    }
}

// What the lanes' rings hold for this block (stream mode): where each ring's
// frames start, how many tape frames of the voice's current tape are in it,
// and the voice's tape origin. Lanes without a ring have none ready.
struct RingLanes {
    unsigned present = 0;  // bit k: lane k's voice plays a tape
    Quads buffer{}, ready{}, origin{};
};

LANE_INLINE RingLanes RingsOf(const CDRE& e, int v0) {
    RingLanes r;
    for (int k = 0; k < kLanes; ++k) {
        if (const TStreamRing* ring = e.voiceStream[v0 + k]) {
            r.present |= 1u << k;
            r.buffer[k] = UInt64(reinterpret_cast<std::uintptr_t>(ring->Buffer()));
            r.ready[k] = ring->Ready();
            r.origin[k] = e.voiceTapeOrigin[v0 + k];
        }
    }
    return r;
}

// Where the lanes' blocks lie in their rings, for the lanes whose frames up to
// the last one's partner, and one more, are in the ring before its end
// (fetch::PlanOrFetch's condition): the first byte and the bytes readable.
struct RingBlocks {
    Ints usable;
    Quads first, readable;
};

LANE_INLINE RingBlocks RingBlocksOf(const RingLanes& rings, const Vec<Words>& firstFrame, const Vec<Words>& nextFrame,
                                    const Vec<Words>& stride) {
    const Quads tapeFirst = __builtin_convertvector(firstFrame.v, Quads) - rings.origin;
    const Quads slot = tapeFirst & (kStreamRingFrames - 1);
    const Quads filled = rings.ready > tapeFirst ? rings.ready - tapeFirst : Quads{};
    const Quads room = kStreamRingFrames - slot;
    const Quads inRing = filled < room ? filled : room;
    const Quads needed = __builtin_convertvector(nextFrame.v + 1u - firstFrame.v, Quads);
    const Quads strides = __builtin_convertvector(stride.v, Quads);
    const Ints usable = __builtin_convertvector(needed < inRing, Ints) & __builtin_convertvector(rings.buffer != 0, Ints) &
                        ~UnsignedLess(firstFrame, Words{} + kResidentStreamFrames).v;
    return {usable, rings.buffer + 4u + slot * strides, inRing * strides};
}

// Stream mode is a parameter of the form: out of it, the plan does nothing for rings.
template <bool streaming>
LANE_INLINE unsigned PlanEight(CDRE& e, TRenderWork& work, int v0, int n) {
    const unsigned sounding = unsigned(work.control.sounding >> v0) & 0xFF;
    if (!sounding) return 0;
    TVoicePlans& plans = work.plans;
    // The step: the pitch factor times the voice's step, 8.8 fixed point.
    const Words pitch = *At(work.control.pitchFactor + v0), step = *At(e.voiceStep + v0);
    const Quads wide = (__builtin_convertvector(pitch, Quads) * __builtin_convertvector(step, Quads)) >> 8;
    const Ints narrowStep = __builtin_convertvector(wide < kPlainIncrementLimit, Ints);
    const Words increment = __builtin_convertvector(wide, Words);
    // Samples of 1 to 4 bytes, as many channels as the voice's sides.
    const Words bytes = __builtin_convertvector(*At(reinterpret_cast<const SInt16*>(e.voiceBytes + v0)), Words) & 0xFFFF;
    const Ints channels = SignedBytes(e.voiceChannels + v0);
    const Ints stereo = __builtin_convertvector(*At(e.voiceStereo + v0), Ints) != 0;
    const Ints format = UnsignedLess(bytes - 1, Words{} + 4u).v & (channels == (stereo ? Ints{} + 2 : Ints{} + 1));
    const Ints narrowPosition = __builtin_convertvector(*At(e.voiceLastFrame64 + v0) <= kPos32LastFrame, Ints);
    // The block's frames up to the last one's partner lie before the loop's
    // or the sample's end and in memory.
    const Words pos = *At(e.voicePos + v0);
    const Words firstFrame = pos >> 12;
    const Words nextFrame = firstFrame + (((pos & 4095) + UInt32(n - 1) * increment) >> 12) + 1;
    const Ints loop = __builtin_convertvector(*At(e.voiceLooping + v0), Ints) != 0;
    const Words loopEnd = *At(e.voiceLoopEnd + v0), sampleEnd = *At(e.voiceLastFrame + v0);
    const Words resident = *At(e.voiceResident + v0);  // named: a temporary cast from memory keeps its alignment
    const Words stride = bytes * Words(channels);
    const Ints beforeEnd = UnsignedLess(nextFrame - 1, loop ? loopEnd : sampleEnd);
    const Ints inMemory = UnsignedLess(nextFrame, resident);
    RingLanes rings;
    RingBlocks ring{};
    if constexpr (streaming) rings = RingsOf(e, v0);
    if constexpr (streaming) ring = RingBlocksOf(rings, firstFrame, nextFrame, stride);
    const Ints fromRing = ring.usable & ~inMemory;
    const Ints planned = LaneMask(sounding).v & narrowStep & format & narrowPosition & beforeEnd & (inMemory | fromRing);
    const unsigned plain = MaskOf(planned);
    if (!plain) return 0;

    // The position after the block: past a loop's end brought back lane by
    // lane below; past a one-shot sample's end (or beyond 32 bits) the end.
    const Words after = pos + UInt32(n) * increment;
    const unsigned wraps = plain & MaskOf(loop & UnsignedLess(loopEnd, after >> 12).v);
    const unsigned ended = plain & MaskOf(~loop & (UnsignedLess(after, pos).v | UnsignedLess(sampleEnd << 12, after).v));
    *At(e.voicePos + v0) = planned ? after : pos;

    // The plans.
    const Quads data = *QuadsAt(e.voiceData + v0);
    const Quads memoryFirst = data + 4u + __builtin_convertvector(firstFrame * stride, Quads);
    const Quads memoryReadable = __builtin_convertvector((resident - firstFrame) * stride, Quads);
    if constexpr (streaming) {
        const Longs ringLanes = __builtin_convertvector(fromRing, Longs);
        *QuadsAt(plans.first + v0) = ringLanes ? ring.first : memoryFirst;
        *QuadsAt(plans.readable + v0) = ringLanes ? ring.readable : memoryReadable;
    } else {
        *QuadsAt(plans.first + v0) = memoryFirst;
        *QuadsAt(plans.readable + v0) = memoryReadable;
    }
    *At(plans.rel + v0) = pos & 4095;
    *At(plans.inc + v0) = increment;
    *At(plans.bytes + v0) = bytes;
    *At(plans.stride + v0) = stride;
    *At(plans.produced + v0) = Ints{} + n;
    const Ints output = SignedBytes(e.voiceOutput + v0);
    const Ints pair = UnsignedLess(Words(output), Words{} + UInt32(kOutputPairs)).v ? output : Ints{};
    *At(plans.pair + v0) = pair;
    const unsigned stereoMask = plain & MaskOf(stereo);
    const unsigned filteredMask = plain & MaskOf(Ints(*At(work.records.filterOn + v0)) != 0);
    plans.voices |= UInt64(plain) << v0;
    plans.stereo |= UInt64(stereoMask) << v0;
    plans.filtered |= UInt64(filteredMask) << v0;
    FileEight(work, v0, plain, pair, MaskOf(UnsignedLess(bytes, Words{} + 3u)), stereoMask, filteredMask);

    // Lane by lane, what is rare.
    for (unsigned left = wraps; left; left &= left - 1) {
        const int v = v0 + __builtin_ctz(left);
        const UInt64 loopLength = UInt64(e.voiceLoopEnd[v] - e.voiceLoopStart[v] + 1) << 12;
        UInt64 laps = 0;
        e.voicePos[v] = UInt32(fetch::WrapIntoLoop(e.voicePos[v], e.voiceLoopEnd[v], loopLength, laps));
        // Each pass through a loop that streams puts its frames further on the tape.
        if constexpr (streaming) e.voiceTapeOrigin[v] -= laps * TapeLapFrames(e.voiceLoopStart[v], e.voiceLoopEnd[v]);
    }
    for (unsigned left = ended; left; left &= left - 1) EndSample(e, v0 + __builtin_ctz(left));
    if constexpr (streaming) {
        // A voice whose sample goes on past the frames held in memory starts
        // its tape once it has played far enough (ServeStream decides).
        const Ints beyondMemory = ~UnsignedLess(sampleEnd, Words{} + kResidentStreamFrames).v;
        const unsigned tapeless = plain & ~rings.present & ~NonZeroBytes(e.voiceStreamDenied + v0) & MaskOf(beyondMemory);
        for (unsigned left = tapeless; left; left &= left - 1) {
            const int k = __builtin_ctz(left);
            e.ServeStream(v0 + k, nextFrame[k]);
        }
    }
    for (unsigned left = filteredMask; left; left &= left - 1) {
        const int k = __builtin_ctz(left);
        PrepareFilters(e, v0 + k, stereoMask >> k & 1);
    }
    return plain;
}

template <bool streaming>
LANE_INLINE UInt64 PlanAll(CDRE& e, TRenderWork& work, int n) {
    UInt64 planned = 0;
    const int limit = e.EffectiveVoiceLimit();
    for (int v0 = 0; v0 < limit; v0 += kLanes) planned |= UInt64(PlanEight<streaming>(e, work, v0, n)) << v0;
    return planned;
}

template <bool streaming>
__attribute__((target("avx2"))) UInt64 PlanAvx2(CDRE& e, TRenderWork& work, int n) {
    return PlanAll<streaming>(e, work, n);
}

template <bool streaming>
DORVU_TARGET_AVX512 UInt64 PlanAvx512(CDRE& e, TRenderWork& work, int n) {
    return PlanAll<streaming>(e, work, n);
}

}  // namespace

UInt64 PlanPlainVoices(CDRE& e, TRenderWork& work, int n, bool streaming, KernelSet set) {
    switch (set) {
        case KernelSet::Avx512: return streaming ? PlanAvx512<true>(e, work, n) : PlanAvx512<false>(e, work, n);
        case KernelSet::Avx2: return streaming ? PlanAvx2<true>(e, work, n) : PlanAvx2<false>(e, work, n);
        case KernelSet::Baseline: break;
    }
    return 0;
}
