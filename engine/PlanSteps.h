// Steps that the plan step's forms share: one voice at a time
// (RenderPlan.cpp) and eight at a time (RenderPlanLanes.cpp).
#pragma once

#include "engine/CDRE.h"
#include "engine/RenderWork.h"

// Thread roles (all): the render thread inside CalcAudioBuffer, or a test.

// A sounding voice's plan: its output pair, sides and filter.
inline void StartPlan(const CDRE& e, TRenderWork& work, int v) {
    TVoicePlans& plans = work.plans;
    const UInt64 bit = UInt64(1) << v;
    plans.voices |= bit;
    if (e.voiceStereo[v]) plans.stereo |= bit;
    if (work.records.filterOn[v]) plans.filtered |= bit;
    plans.pair[v] = e.voiceOutput[v] >= 0 && e.voiceOutput[v] < kOutputPairs ? e.voiceOutput[v] : 0;
}

// Prepares voice v's filters' coefficients, when its filter is on (the
// sides of a stereo voice share them).
inline void PrepareFilters(CDRE& e, int v, bool stereo) {
    e.voiceFilter[v][0]->PrepareCoefficients();
    if (stereo) {
        e.voiceFilter[v][1]->ShareCoefficients(*e.voiceFilter[v][0]);
        e.voiceFilter[v][1]->PrepareCoefficients();
    }
}

// Voice v's one-shot sample ended in the block: it is freed in the next.
inline void EndSample(CDRE& e, int v) {
    e.voiceReleased[v] = 1;
    e.envLevel[v] = 0;
    e.voiceEnded[v] = 1;
}

// Voice v's plan finished: its end of sample marked (when `ended`), its
// filters prepared, and the voice filed in its pair's sets.
inline void FinishPlan(CDRE& e, TRenderWork& work, int v, bool ended, int n) {
    if (ended) EndSample(e, v);
    if (work.plans.Has(work.plans.filtered, v)) PrepareFilters(e, v, work.plans.Has(work.plans.stereo, v));
    FileVoice(work, v, n);
}
