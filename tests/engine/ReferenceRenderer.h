// A plain reference renderer: one voice after the other, one frame after the
// other, exactly as the engine's block rendering is described, with the
// engine's mended edge cases (one-frame ramps, engine time in frames for short
// slices, 64-bit mix with saturation, clamped steps and limits). The engine's
// own renderer must give the same bits.
#pragma once

#include "engine/CDRE.h"

namespace enginetest {

void ReferenceCalcAudioBuffer(CDRE& e, SInt32 (*out)[2][32], int n);

}  // namespace enginetest
