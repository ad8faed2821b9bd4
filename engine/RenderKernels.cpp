/*
 * Picks each kernel set's fetch and filter forms and renders every planned voice into the output
 * pairs. RenderPlannedVoices first trims voices whose sample ended inside the block. It filters
 * their produced frames, clears their filtered bit and zeroes the rest of their rows. It then
 * hands the block to the AVX-512 render, or to RenderThroughRows. That path fetches plain blocks,
 * collects filter lanes, runs the filters, mixes, and records each voice's last output.
 */
#include "engine/RenderKernels.h"

#include "engine/CDRE.h"
#include "engine/VoiceFetch.h"

namespace {

// The baseline and AVX2 sets: the plain blocks fetched into their rows, the
// filters run over the rows eight lanes to a vector, then the mix.
void RenderThroughRows(CDRE& e, TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames], KernelSet set) {
    const TVoicePlans& plans = work.plans;
    TFilterLane lanes[2 * kVoices];
    int laneCount = 0;
    // Walks the set bits lowest first: voices &= voices - 1 drops the lowest, so 0b1010 gives v =
    // 1, then v = 3.
    for (UInt64 voices = plans.voices; voices; voices &= voices - 1) {
        const int v = __builtin_ctzll(voices);
        SInt32(&rows)[2][kBlockFrames] = work.samples[v];
        // Voices that PlanOrFetch already fetched into their rows skip the plain fetch.
        if (!plans.Has(plans.fetched, v)) {
            const TBlockFrames frames = plans.Frames(v);
            FetchPlain(frames, n, rows[0], rows[1], set);
            PrefetchNextBlock(frames, n);
        }
        if (!plans.Has(plans.filtered, v)) continue;
        lanes[laneCount++] = TFilterLane{rows[0], e.voiceFilter[v][0]};
        // A mono voice gives one lane and a stereo voice two, so the count stays within 2 *
        // kVoices.
        if (plans.Has(plans.stereo, v)) lanes[laneCount++] = TFilterLane{rows[1], e.voiceFilter[v][1]};
    }
    FilterLanes(lanes, laneCount, n, set);
    if (set == KernelSet::Avx2)
        kernels::MixAvx2(work, n, shift, out);
    else
        kernels::MixBaseline(work, n, shift, out);
    for (UInt64 voices = plans.voices; voices; voices &= voices - 1) {
        const int v = __builtin_ctzll(voices);
        // A mono voice's single row 0 serves both sides.
        for (int side = 0; side < 2; ++side)
            e.voiceLastOut[v][side] =
                LastOutput(work, v, side, work.samples[v][plans.Has(plans.stereo, v) ? side : 0][n - 1] >> shift, n);
    }
}

}  // namespace

void FetchPlain(const TBlockFrames& b, int n, SInt32* left, SInt32* right, KernelSet set) {
    switch (set) {
        case KernelSet::Avx512: return kernels::FetchPlainAvx512(b, n, left, right);
        case KernelSet::Avx2: return kernels::FetchPlainAvx2(b, n, left, right);
        // Baseline falls through to the call after the switch.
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
    TVoicePlans& plans = work.plans;
    for (UInt64 voices = plans.voices; voices; voices &= voices - 1) {
        const int v = __builtin_ctzll(voices);
        const int produced = plans.produced[v];
        // The sample ran for the whole block, so nothing needs trimming.
        if (produced == n) continue;
        SInt32(&rows)[2][kBlockFrames] = work.samples[v];
        if (plans.Has(plans.filtered, v)) {
            e.voiceFilter[v][0]->getSamplesFP(rows[0], produced);
            if (plans.Has(plans.stereo, v)) e.voiceFilter[v][1]->getSamplesFP(rows[1], produced);
            // Clearing the bit keeps RenderThroughRows from filtering these rows a second time.
            plans.filtered &= ~(UInt64(1) << v);
        }
        // Zeroed tails let the mix sum all n frames without reading past the sample's end.
        for (int i = produced; i < n; ++i) rows[0][i] = rows[1][i] = 0;
    }
    if (set == KernelSet::Avx512)
        kernels::RenderPlannedAvx512(e, work, n, shift, out);
    else
        RenderThroughRows(e, work, n, shift, out, set);
}
