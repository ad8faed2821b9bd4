#include "engine/RenderPlan.h"

#include <cstring>

#include "engine/CDRE.h"
#include "engine/PlanSteps.h"
#include "engine/RenderWork.h"
#include "engine/VoiceFetch.h"

namespace {

// The usual block: a voice with a 32-bit position whose block is plain and
// lies in the frames held in memory (in stream mode too, where the voice's
// stream is then served). True with `block` set and the voice's position
// moved past it (`ended` when a one-shot sample's end is passed); false for
// any other block, which fetch::PlanOrFetch takes.
inline bool PlainResidentBlock(CDRE& e, int v, UInt64 increment, int n, bool streaming, TBlockFrames& block,
                               bool& ended) {
    const UInt32 bytes = e.voiceBytes[v], channels = UInt32(e.voiceChannels[v]);
    if (increment >= kPlainIncrementLimit || bytes - 1 > 3 || channels != (e.voiceStereo[v] ? 2u : 1u) ||
        e.voiceLastFrame64[v] > kPos32LastFrame)
        return false;
    const bool loop = e.voiceLooping[v] != 0;
    const UInt32 pos = e.voicePos[v];
    const UInt64 lastFrame = (UInt64(pos) + UInt64(n - 1) * increment) >> 12;
    if (lastFrame >= (loop ? e.voiceLoopEnd[v] : e.voiceLastFrame[v]) || lastFrame + 1 >= e.voiceResident[v])
        return false;
    const UInt32 stride = bytes * channels, firstFrame = pos >> 12;
    block = TBlockFrames{e.voiceData[v] + 4 + UInt64(firstFrame) * stride, pos & 4095, UInt32(increment), bytes,
                         stride, (UInt64(e.voiceResident[v]) - firstFrame) * stride};
    const UInt64 after = UInt64(pos) + UInt64(n) * increment;
    if (loop) {
        const UInt64 loopLength = UInt64(e.voiceLoopEnd[v] - e.voiceLoopStart[v] + 1) << 12;
        UInt64 laps = 0;
        e.voicePos[v] = UInt32(fetch::WrapIntoLoop(UInt32(after), e.voiceLoopEnd[v], loopLength, laps));
        if (streaming && laps != 0)
            e.voiceTapeOrigin[v] -= laps * TapeLapFrames(e.voiceLoopStart[v], e.voiceLoopEnd[v]);
        ended = false;
    } else {
        e.voicePos[v] = UInt32(after);
        ended = after > (UInt64(e.voiceLastFrame[v]) << 12) || after > 0xFFFFFFFFull;
    }
    if (streaming && !e.voiceStream[v]) e.ServeStream(v, lastFrame + 1);
    return true;
}

// Any block, resident or streamed: described when plain, else fetched into
// the voice's rows; its stream served. True when a one-shot sample ended.
bool PlanOrFetch(CDRE& e, TRenderWork& work, int v, bool streaming, UInt64 increment, int n) {
    const TStreamRing* ring = streaming ? e.voiceStream[v] : nullptr;
    const UInt32 bytes = e.voiceBytes[v] >= 1 && e.voiceBytes[v] <= 4 ? e.voiceBytes[v] : 2;
    const fetch::Source src{e.voiceData[v],
                            ring ? ring->Buffer() : nullptr,
                            e.voiceResident[v],
                            ring ? ring->Ready() : 0,
                            bytes,
                            bytes * UInt32(e.voiceChannels[v] < 1 ? 1 : e.voiceChannels[v]),
                            fetch::kByteMask[bytes]};
    TBlockFrames block;
    const fetch::Result got =
        fetch::PlanOrFetch(e, v, src, streaming, increment, n, block, work.samples[v][0], work.samples[v][1]);
    if (block.first)
        work.plans.SetFrames(v, block);
    else
        work.plans.fetched |= UInt64(1) << v;
    work.plans.produced[v] = got.produced;
    if (streaming && !e.voiceStream[v]) e.ServeStream(v, got.partner);
    return got.ended;
}

}  // namespace

void PlanVoices(CDRE& e, TRenderWork& work, int n, KernelSet set) {
    const bool streaming = e.streamFromDisk.load(std::memory_order_relaxed) != 0;
    const TVoiceControl& control = work.control;
    TVoicePlans& plans = work.plans;
    plans.voices = plans.stereo = plans.filtered = plans.fetched = 0;
    ClearPairPlans(work);
    UInt64 rest = control.sounding;
    rest &= ~PlanPlainVoices(e, work, n, streaming, set);
    for (; rest; rest &= rest - 1) {
        const int v = __builtin_ctzll(rest);
        StartPlan(e, work, v);
        const UInt64 wide = (UInt64(control.pitchFactor[v]) * e.voiceStep[v]) >> 8;
        const UInt64 increment = wide > 0xFFFFFFFFu ? 0xFFFFFFFFu : wide;
        bool ended = false;
        TBlockFrames block;
        if (PlainResidentBlock(e, v, increment, n, streaming, block, ended)) {
            plans.SetFrames(v, block);
            plans.produced[v] = n;
        } else {
            ended = PlanOrFetch(e, work, v, streaming, increment, n);
        }
        FinishPlan(e, work, v, ended, n);
    }
}
