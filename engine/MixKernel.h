// The mix of one voice's block into its output pair.
#pragma once

#include "engine/RenderWork.h"

// Adds the voice's frames, shifted right by `shift` and times each side's
// gain ramp (frame i: (start + i * delta) >> 20 in 32-bit unsigned
// arithmetic), to the pair's 64-bit mix. `right` is `left` for a mono voice.
// last[] receives what it added to the last frame produced, left and right.
void MixVoice(const TVoicePlan& plan, SInt64 (*pair)[kBlockFrames], const SInt32* left, const SInt32* right,
              int shift, SInt64 last[2]);
