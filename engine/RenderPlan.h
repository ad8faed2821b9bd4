// The plan step of the render call.
#pragma once

#include "engine/CpuFeatures.h"
#include "platform/carbon/MacTypes.h"

class CDRE;
struct TRenderWork;

// Thread roles: the render thread inside CalcAudioBuffer, or a benchmark.
// Each voice the control pass found sounding, in voice order: its step,
// where its block's frames lie (or the frames themselves, fetched into its
// rows when the block meets an end, a loop end or the edge of what is in
// memory), its position after the block, an end reached, its stream served,
// and its filters' coefficients brought up to date. The vector sets plan
// the usual blocks eight voices at a time.
void PlanVoices(CDRE& e, TRenderWork& work, int n, KernelSet set);

// The usual blocks eight voices at a time (RenderPlanLanes.cpp): plain
// blocks of voices with 32-bit positions whose frames lie in memory or, in
// stream mode, in the filled part of the voice's ring. Returns the voices it
// planned (bit v for voice v), none for the baseline set.
UInt64 PlanPlainVoices(CDRE& e, TRenderWork& work, int n, bool streaming, KernelSet set);
