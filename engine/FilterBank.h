// The vector kernels of the render call: the voices' filters side by side,
// and the mix of one voice side into a pair.
#pragma once

#include "platform/carbon/MacTypes.h"

class CDRE;
struct TRenderWork;

// Adds a voice side's frames, shifted right and times its gain ramp (frame i:
// (start + i * delta) >> 20, 32-bit unsigned), to the 64-bit mix; returns what
// it added to the last frame.
SInt64 MixVoiceSide(SInt64* mix, const SInt32* samples, int produced, int shift, UInt32 start, UInt32 delta);

// Runs the filters of every planned voice over its block samples.
void FilterPlannedVoices(CDRE& engine, TRenderWork& work, int n);
