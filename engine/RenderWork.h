// Working memory of the render call, made with the engine.
//
// A block renders in three steps. The control pass takes the voices eight
// at a time: envelope, LFO, filter settings and gain ramps. The plan step
// then takes each sounding voice: its step, where its frames lie and its
// position after the block; a block that meets a sample's end, a loop end or
// the edge of what is in memory is fetched there and then, frame by frame,
// into the voice's sample rows. Last, the kernels of the active set render
// each output pair: they fetch the other voices' frames, filter and mix them.
// Every voice's arithmetic is its own and the mix is exact in 64 bits, so
// the result is the same as rendering the voices one after the other.
#pragma once

#include "engine/EngineTypes.h"

// The frames of a plain block: output frame i interpolates between the frame
// (rel + i * inc) >> 12 after `first` and the frame after it, with the
// fraction (rel + i * inc) & 4095. Every frame up to the last one's partner
// lies in memory: `readable` bytes from `first` on, and the four bytes
// before `first` (the data's lead, or earlier frames).
struct TBlockFrames {
    const char* first;  // the first byte of the block's first frame
    UInt32 rel;         // below 4096
    UInt32 inc;         // below kPlainIncrementLimit
    UInt32 bytes;       // per sample, 1..4
    UInt32 stride;      // bytes per frame: bytes, or twice that for stereo
    UInt64 readable;
};

// Steps from here on take the frame-by-frame fetch: a plain block's positions
// (rel + 31 * inc) stay within 32 bits.
constexpr UInt64 kPlainIncrementLimit = UInt64(1) << 26;

// What the control pass reads of each sounding voice's zone and slot
// records, copied when the voice starts and whenever the render gate was
// closed (the tables may have been rewritten); a stage's length and
// increment also when the voice enters the stage.
struct TVoiceRecords {
    SInt32 envelopeOn[kVoices];
    SInt32 stageLength[kVoices];     // of the current stage, when it is 0..2
    SInt32 stageIncrement[kVoices];  // of the current stage, when it is 0..2
    SInt32 decayIncrement[kVoices];  // stage 2's: a voice caught by the pedal in its release falls at it
    SInt32 releaseIncrement[kVoices];
    const UInt16* curve[kVoices];
    SInt32 lfoOn[kVoices], pitchDepth[kVoices], filterDepth[kVoices];
    SInt32 wheelShare[kVoices], ampDepth[kVoices], filterOn[kVoices];
    SInt32 cutoff[kVoices], keyTracking[kVoices], velocityTracking[kVoices], breathTracking[kVoices];
    SInt32 resonance[kVoices], pitchTracked[kVoices];
    float lfoPeriod[kVoices];         // seconds, from the rate word
    float filterGain[kVoices];        // the gain word's factor
    float filterRate[kVoices];        // the voice's filters' sample rate
    unsigned gateCloses;             // the render gate's count when they were copied
};

// What the control pass leaves for the plan step, per voice.
struct TVoiceControl {
    UInt64 sounding;                 // voices that produce frames in this block
    UInt32 pitchFactor[kVoices];     // 8.8 fixed point
    // Frame i's gain, left and right, is (rampStart + i * rampDelta) >> 20
    // in 32-bit unsigned arithmetic; a falling ramp has a wrapped delta.
    UInt32 rampStart[kVoices][2];
    UInt32 rampDelta[kVoices][2];
};

// The plan of each voice that produces frames in the block, by voice, as
// the plan step leaves it for the kernels (its gain ramps are the control
// pass's). Sets of voices are bit v for voice v.
struct TVoicePlans {
    UInt64 voices;    // the voices planned
    UInt64 stereo;    // those whose zones are stereo
    UInt64 filtered;  // those whose slot's filter is on
    UInt64 fetched;   // those whose frames are in their sample rows already
    SInt32 produced[kVoices];  // frames the block has: fewer when the sample ended
    SInt32 pair[kVoices];      // the output pair
    // Where a plain block's frames lie (voices not fetched), as TBlockFrames.
    const char* first[kVoices];
    UInt64 readable[kVoices];
    UInt32 rel[kVoices], inc[kVoices], bytes[kVoices], stride[kVoices];

    TBlockFrames Frames(int v) const { return {first[v], rel[v], inc[v], bytes[v], stride[v], readable[v]}; }
    void SetFrames(int v, const TBlockFrames& f) {
        first[v] = f.first, rel[v] = f.rel, inc[v] = f.inc, bytes[v] = f.bytes, stride[v] = f.stride;
        readable[v] = f.readable;
    }
    bool Has(UInt64 set, int v) const { return (set >> v & 1) != 0; }
};

// The voices of one output pair by how the kernels render them.
struct TPairPlans {
    UInt64 plain[2][2];  // [narrow: 1 or 2 bytes][stereo]: without filter, plain blocks
    UInt64 rows;         // without filter or ended early: frames in their rows
    UInt64 filtered;     // with filter, a whole block
    UInt64 All() const { return plain[0][0] | plain[0][1] | plain[1][0] | plain[1][1] | rows | filtered; }
};

struct alignas(64) TRenderWork {
    SInt32 samples[kVoices][2][kBlockFrames];
    SInt64 mix[kOutputPairs][2][kBlockFrames];
    TVoiceRecords records;
    TVoiceControl control;
    TVoicePlans plans;
    TPairPlans byPair[kOutputPairs];
};

// Thread roles (all): the render thread inside CalcAudioBuffer, or a test.

// Files voice v in its output pair's sets, once its block is planned.
inline void FileVoice(TRenderWork& work, int v, int n) {
    const TVoicePlans& plans = work.plans;
    TPairPlans& pp = work.byPair[plans.pair[v]];
    const UInt64 bit = UInt64(1) << v;
    if (plans.produced[v] < n || (plans.fetched & bit & ~plans.filtered))
        pp.rows |= bit;
    else if (plans.filtered & bit)
        pp.filtered |= bit;
    else
        pp.plain[plans.bytes[v] <= 2][plans.Has(plans.stereo, v)] |= bit;
}

// Empties the pairs' sets.
inline void ClearPairPlans(TRenderWork& work) {
    for (TPairPlans& pp : work.byPair) pp = TPairPlans{};
}

// Files every planned voice afresh.
inline void FileVoices(TRenderWork& work, int n) {
    ClearPairPlans(work);
    for (UInt64 voices = work.plans.voices; voices; voices &= voices - 1) FileVoice(work, __builtin_ctzll(voices), n);
}
