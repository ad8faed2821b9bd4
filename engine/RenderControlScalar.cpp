// The control pass one voice at a time: the baseline kernel set's form (the
// x86-64 baseline has no instructions for much of the eight-lane form, so
// the compiler would spell it out lane by lane). The same steps as
// RenderControl.cpp, on the tables themselves.
#include "engine/RenderControlScalar.h"

#include <cstring>

#include "engine/CDRE.h"
#include "engine/RenderWork.h"
#include "engine/SaturatingMath.h"
#include "foundation/utilities/NumericUtils.h"

namespace {

// An LFO depth word scaled by the modulation wheel.
float EffectiveDepth(SInt32 depth, SInt32 share, UInt8 wheel) {
    const float magnitude = static_cast<float>(depth < 0 ? -SInt64(depth) : SInt64(depth));
    const float base = magnitude * (1.0f - static_cast<float>(share) / 100.0f);
    const float effective = base + static_cast<float>(wheel) / 127.0f * (magnitude - base);
    return depth < 0 ? -effective : effective;
}

// Whether the frames [start, start + n) hold a 32-frame boundary of the voice's time.
bool HoldsBlockBoundary(UInt32 start, int n) {
    const UInt32 intoBlock = start & 31;
    return intoBlock == 0 || intoBlock + UInt32(n) > 32;
}

// The envelope of one block. Returns the envelope gain, 0 when the voice
// produces nothing in this block (freed, or its level index is still 0).
int VoiceEnvelopeStep(CDRE& e, TRenderWork& work, int v, bool step) {
    const int s = e.voiceSlot[v];
    const BufferEnvelope& env = e.Zone(s, e.voiceZone[v]).envelope;
    const UInt16* curve = e.slotNewCurves[s] ? e.envCurveDb : e.envCurveCosine;
    if (!(env.on & 0xFF)) {
        if (e.voiceReleased[v] && e.envLevel[v] == 0) {
            e.FreeVoice(v);
            return 0;
        }
        e.envLevel[v] = 1;
        return curve[4096];
    }
    if (step) {
        int stage = e.envStage[v];
        if (!e.voiceReleased[v]) {
            const int entered = stage;
            while (stage >= 0 && stage <= 2 && e.envCounter[v] >= env.length[stage]) {
                ++stage;
                e.envCounter[v] = 0;
                e.envLevel[v] = static_cast<SInt32>(SInt64(env.level[stage]) * 65536);
            }
            if (stage != entered) {
                e.envStage[v] = static_cast<SInt16>(stage);
                CopyStageRecords(e, work, v);  // for the eight-lane form, should the set change
            }
        } else {
            stage = 4;
        }
        e.envStage[v] = static_cast<SInt16>(stage);
        ++e.envCounter[v];
        SInt64 level = e.envLevel[v];
        switch (stage) {
            case 0: case 1: case 2: level += env.increment[stage]; break;
            case 4: level = env.increment[4] == 0 ? 0 : level + env.increment[4]; break;
            case 5: level += env.increment[2]; break;
            default: break;
        }
        e.envLevel[v] = level < 0 ? 0 : level > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<SInt32>(level);
    }
    if (e.voiceReleased[v] && e.envLevel[v] == 0) {
        e.FreeVoice(v);
        return 0;
    }
    const SInt32 index = e.envLevel[v] / 65536;
    if (index == 0) return 0;
    return curve[index > 4096 ? 4096 : index];
}

struct TLfoEffect {
    UInt32 pitchFactor;  // 8.8 fixed point
    int ampGain;         // 0..4096
};

// What an LFO record and a channel's wheel give every voice alike: the
// period and the three effective depths. Voices of one slot and channel
// follow each other, so the last set is kept (the same values, computed once).
struct TLfoShape {
    LFOPacket lfo;
    UInt8 wheel;
    float period;
    float pitchDepth, filterDepth, ampDepth;
};

const TLfoShape& LfoShape(const LFOPacket& lfo, UInt8 wheel, TLfoShape& last) {
    if (std::memcmp(&last.lfo, &lfo, sizeof lfo) == 0 && last.wheel == wheel) return last;
    last.lfo = lfo;
    last.wheel = wheel;
    last.period = (100.0f / static_cast<float>(lfo.rate)) / 10.0f;
    last.pitchDepth = EffectiveDepth(lfo.pitchDepth, lfo.modWheelShare, wheel);
    last.filterDepth = EffectiveDepth(lfo.filterDepth, lfo.modWheelShare, wheel);
    last.ampDepth = EffectiveDepth(lfo.ampDepth, lfo.modWheelShare, wheel);
    return last;
}

// Advances the voice's LFO by one call and applies it to the filter.
TLfoEffect VoiceLfoStep(CDRE& e, int v, int n, TLfoShape& lastShape) {
    const int s = e.voiceSlot[v];
    const LFOPacket& lfo = e.slotLFO[s];
    e.lfoValue[v] += e.lfoStep[v];
    TLfoEffect fx{256, 4096};
    if (!lfo.on) return fx;
    const TLfoShape& shape = LfoShape(lfo, e.channelMod[e.voiceChannel[v] & 0x0F], lastShape);
    const UInt32 counter = e.lfoCounter[v];
    const UInt64 knot = (UInt64(counter) + 31) & ~UInt64(31);
    if (knot < UInt64(counter) + UInt64(n)) {
        // A 32-frame knot in this call: head for the sine at the next knot.
        const float t = static_cast<float>(knot + 32) / e.outputRate;
        const SInt64 phase = SaturateToInt<SInt64>(t / shape.period * 65536.0f) & 0xFFFF;
        const float towards = e.sineTable[phase] - e.lfoValue[v];
        if (knot == counter) {
            e.lfoStep[v] = towards * static_cast<float>(n) * 0.03125f;
            e.lfoRate[v] = towards * 0.03125f;
        } else {
            e.lfoRate[v] = towards / static_cast<float>(knot + 32 - counter);
            e.lfoStep[v] = e.lfoRate[v] * static_cast<float>(n);
        }
    } else {
        e.lfoStep[v] = e.lfoRate[v] * static_cast<float>(n);
    }
    e.lfoCounter[v] = counter + UInt32(n);
    const float value = e.lfoValue[v];
    if (lfo.pitchDepth != 0)
        fx.pitchFactor = RoundSaturate<UInt32>(fastpow2(shape.pitchDepth * value / 100.0f) * 256.0f);
    if (e.filterCounter[v] > 31 && e.slotFilter[s].on && lfo.filterDepth != 0) {
        const float factor = 1.0f + shape.filterDepth * value / 100.0f;
        // Below 0 the filter would get a negative cutoff and could run away.
        e.SetFilterParams(static_cast<short>(v), factor < 0.0f ? 0.0f : factor);
    }
    if (lfo.ampDepth != 0) {
        const float depth = shape.ampDepth;
        const float w = static_cast<float>(lfo.ampDepth < 0 ? -SInt64(lfo.ampDepth) : SInt64(lfo.ampDepth)) * 20.48f;
        float x = 4096.0f - w + depth * value / 100.0f * w;
        x = x < 0.0f ? 0.0f : x > 4096.0f ? 4096.0f : x;
        const UInt16* curve = e.slotNewCurves[s] ? e.envCurveDb : e.envCurveCosine;
        fx.ampGain = curve[SaturateToInt<int>(x)];
    }
    return fx;
}

// The ramp from C to T over n frames: frame i has (C + i * ((T - C) / (n - 1))) >> 20
// rising, (C - i * ((C - T) / (n - 1))) >> 20 falling; both are C + i * delta
// with a delta that wraps for a fall. A one-frame slice takes the target itself.
void SetRamp(TVoiceControl& out, int v, int side, UInt32 from, UInt32 to, int n) {
    if (n == 1) {
        out.rampStart[v][side] = to;
        out.rampDelta[v][side] = 0;
    } else if (to >= from) {
        out.rampStart[v][side] = from;
        out.rampDelta[v][side] = (to - from) / UInt32(n - 1);
    } else {
        out.rampStart[v][side] = from;
        out.rampDelta[v][side] = UInt32(0) - (from - to) / UInt32(n - 1);
    }
}

}  // namespace

void ControlVoicesOneByOne(CDRE& e, TRenderWork& work, int n) {
    TVoiceControl& out = work.control;
    out.sounding = 0;
    TLfoShape lfoShape{};
    lfoShape.lfo.rate = -1;  // matches no record
    const int limit = e.EffectiveVoiceLimit();
    for (int v = 0; v < limit; ++v) {
        if (e.voiceChannel[v] == kFreeVoice) continue;
        e.filterCounter[v] += n;
        if (e.voiceEnded[v]) {  // a one-shot sample ran out in the last block
            e.FreeVoice(v);
            continue;
        }
        const bool step = HoldsBlockBoundary(e.voiceFrames[v], n);
        e.voiceFrames[v] += UInt32(n);
        const int envGain = VoiceEnvelopeStep(e, work, v, step);
        if (envGain == 0) continue;
        const TLfoEffect lfo = VoiceLfoStep(e, v, n, lfoShape);
        for (int side = 0; side < 2; ++side) {
            const UInt32 target = UInt32(e.voiceGain[v][side]) * UInt32(envGain) * UInt32(lfo.ampGain);
            SetRamp(out, v, side, e.voiceRampGain[v][side], target, n);
            e.voiceRampGain[v][side] = target;
        }
        out.pitchFactor[v] = lfo.pitchFactor;
        out.sounding |= UInt64(1) << v;
    }
}
