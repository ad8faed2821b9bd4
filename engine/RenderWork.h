// Working memory of the render call, made with the engine: each sounding
// voice's samples of the block and the 64-bit mix of the four pairs. Voices
// are fetched first, then filtered side by side, then mixed; every voice's
// arithmetic is its own and the mix is exact in 64 bits, so the result is
// the same as rendering the voices one after the other.
#pragma once

#include "engine/EngineTypes.h"

struct TVoicePlan {
    int voice;
    int pair;
    int produced;       // frames the fetch delivered (fewer when a sample ended)
    bool stereo;
    bool filtered;
    // Frame i's gain, left and right, is (rampStart + i * rampDelta) >> 20
    // in 32-bit unsigned arithmetic; a falling ramp has a wrapped delta.
    UInt32 rampStart[2];
    UInt32 rampDelta[2];
};

struct alignas(64) TRenderWork {
    SInt32 samples[kVoices][2][kBlockFrames];
    SInt64 mix[kOutputPairs][2][kBlockFrames];
    TVoicePlan plans[kVoices];
    int planCount;
};
