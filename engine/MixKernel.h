// The mix of the planned voices' blocks into the four output pairs.
#pragma once

#include "engine/RenderWork.h"

// Sets frames below n of out (zeroed by the caller) to the sum over the planned
// voices of their frames, shifted right by `shift` and times each side's gain
// ramp (frame i: (start + i * delta) >> 20 in 32-bit unsigned arithmetic); a
// voice adds only the frames it produced, a mono voice its left samples to
// both sides, saturated to 32 bits. The sums are exact in 64 bits, so the
// order of voices is free. work.mix holds sums on the way.
void MixPlannedVoices(TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames]);

// What a voice added to its last produced frame, left and right (0 when it
// produced nothing).
void LastContribution(const TRenderWork& work, const TVoicePlan& plan, int shift, SInt64 last[2]);
