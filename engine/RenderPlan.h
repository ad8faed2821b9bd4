// The plan step of the render call.
#pragma once

class CDRE;
struct TRenderWork;

// Thread roles: the render thread inside CalcAudioBuffer, or a benchmark.
// Each voice the control pass found sounding, in voice order: its step,
// where its block's frames lie (or the frames themselves, fetched into its
// rows when the block meets an end, a loop end or the edge of what is in
// memory), its position after the block, an end reached, its stream served,
// and its filters' coefficients brought up to date.
void PlanVoices(CDRE& e, TRenderWork& work, int n);
