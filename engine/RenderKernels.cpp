#include "engine/RenderKernels.h"

#include "engine/CDRE.h"
#include "engine/VoiceFetch.h"

namespace {

// The baseline and AVX2 sets: the plain blocks fetched into their rows, the
// filters run over the rows eight lanes to a vector, then the mix.
void RenderThroughRows(CDRE& e, TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames], KernelSet set) {
    TFilterLane lanes[2 * kVoices];
    int laneCount = 0;
    for (int p = 0; p < work.planCount; ++p) {
        const TVoicePlan& plan = work.plans[p];
        SInt32(&rows)[2][kBlockFrames] = work.samples[plan.voice];
        if (!plan.fetched) FetchPlain(plan.frames, n, rows[0], rows[1], set);
        if (!plan.filtered) continue;
        lanes[laneCount++] = TFilterLane{rows[0], e.voiceFilter[plan.voice][0]};
        if (plan.stereo) lanes[laneCount++] = TFilterLane{rows[1], e.voiceFilter[plan.voice][1]};
    }
    FilterLanes(lanes, laneCount, n, set);
    if (set == KernelSet::Avx2)
        kernels::MixAvx2(work, n, shift, out);
    else
        kernels::MixBaseline(work, n, shift, out);
    for (int p = 0; p < work.planCount; ++p) {
        const TVoicePlan& plan = work.plans[p];
        for (int side = 0; side < 2; ++side)
            e.voiceLastOut[plan.voice][side] =
                LastOutput(plan, side, work.samples[plan.voice][plan.stereo ? side : 0][n - 1] >> shift, n);
    }
}

}  // namespace

void FetchPlain(const TBlockFrames& b, int n, SInt32* left, SInt32* right, KernelSet set) {
    switch (set) {
        case KernelSet::Avx512: return kernels::FetchPlainAvx512(b, n, left, right);
        case KernelSet::Avx2: return kernels::FetchPlainAvx2(b, n, left, right);
        case KernelSet::Baseline: break;
    }
    fetch::FetchPlainBaseline(b, n, left, right);
}

void FilterLanes(const TFilterLane* lanes, int count, int n, KernelSet set) {
    switch (set) {
        case KernelSet::Avx512: return kernels::FilterLanesAvx512(lanes, count, n);
        case KernelSet::Avx2: return kernels::FilterLanesAvx2(lanes, count, n);
        case KernelSet::Baseline: break;
    }
    kernels::FilterLanesBaseline(lanes, count, n);
}

void RenderPlannedVoices(CDRE& e, TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames],
                         KernelSet set) {
    // A sample that ended inside the block: filtered over its own frames
    // only; from then on its rows need no filter, and hold nothing past its end.
    for (int p = 0; p < work.planCount; ++p) {
        TVoicePlan& plan = work.plans[p];
        if (plan.produced == n) continue;
        SInt32(&rows)[2][kBlockFrames] = work.samples[plan.voice];
        if (plan.filtered) {
            e.voiceFilter[plan.voice][0]->getSamplesFP(rows[0], plan.produced);
            if (plan.stereo) e.voiceFilter[plan.voice][1]->getSamplesFP(rows[1], plan.produced);
            plan.filtered = false;
        }
        for (int i = plan.produced; i < n; ++i) rows[0][i] = rows[1][i] = 0;
    }
    if (set == KernelSet::Avx512)
        kernels::RenderPlannedAvx512(e, work, n, shift, out);
    else
        RenderThroughRows(e, work, n, shift, out, set);
}
