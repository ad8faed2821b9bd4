// The render's kernels, in each kernel set: the fetch of plain blocks, the
// voices' filters, and the render of all planned voices that composes them
// with the gain ramps and the mix. Every set gives the same bits.
#pragma once

#include "engine/CpuFeatures.h"
#include "engine/RenderWork.h"
#include "engine/SaturatingMath.h"

class CDRE;
class CNewLowPass;

// Thread roles (all of them): the render thread inside CalcAudioBuffer, or a test.

// A plain block's n frames (1..32) into left, and right for a stereo block.
void FetchPlain(const TBlockFrames& b, int n, SInt32* left, SInt32* right, KernelSet set);

// One side of a voice and its filter: `row` holds the frames and takes the results.
struct TFilterLane {
    SInt32* row;
    CNewLowPass* filter;
};

// Runs the filters of `count` lanes over n frames (1..32) each, in place.
// The filters' coefficients must be up to date.
void FilterLanes(const TFilterLane* lanes, int count, int n, KernelSet set);

// Renders every planned voice into the output pairs: plain blocks fetched,
// filtered voices through their filters, the gains ramped, the products
// summed exactly and saturated into out (zeroed by the caller) for frames
// below n; each planned voice's last output is set (LastOutput).
// Filtered voices' coefficients must be up to date.
void RenderPlannedVoices(CDRE& e, TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames],
                         KernelSet set);

// Asks for the frames after a plain block's, which its voice's next block
// reads: sixty-four voices read more streams than the processor follows by
// itself. The kernels ask as they fetch a block, so that the requests are
// spread over the render. (A request past the data's end does nothing.)
inline void PrefetchNextBlock(const TBlockFrames& b, int n) {
    const char* next = b.first + ((b.rel + UInt64(n) * b.inc) >> 12) * b.stride;
    const UInt64 bytes = ((UInt64(n) * b.inc) >> 12) * b.stride + 64;
    for (UInt64 at = 64; at <= bytes && at <= 512; at += 64) __builtin_prefetch(next + at);
}

// Voice v's gain on a side at frame i of the block.
inline UInt32 GainAt(const TRenderWork& work, int v, int side, int i) {
    return (work.control.rampStart[v][side] + UInt32(i) * work.control.rampDelta[v][side]) >> 20;
}

// A voice's part of its pair's last frame, frame n - 1 of the block as the
// mix shifted it times its gain, saturated: what the choice of a voice to
// steal compares. 0 when the voice's sample ended inside the block.
inline SInt32 LastOutput(const TRenderWork& work, int v, int side, SInt32 shiftedLast, int n) {
    return work.plans.produced[v] == n ? SaturateToInt32(SInt64(shiftedLast) * SInt64(GainAt(work, v, side, n - 1)))
                                       : 0;
}

// The kernel sets' own forms (RenderKernels.cpp dispatches to them).
namespace kernels {
void FetchPlainAvx2(const TBlockFrames& b, int n, SInt32* left, SInt32* right);
void FetchPlainAvx512(const TBlockFrames& b, int n, SInt32* left, SInt32* right);
void FilterLanesBaseline(const TFilterLane* lanes, int count, int n);
void FilterLanesAvx2(const TFilterLane* lanes, int count, int n);
void FilterLanesAvx512(const TFilterLane* lanes, int count, int n);
void MixBaseline(TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames]);
void MixAvx2(TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames]);
void RenderPlannedAvx512(CDRE& e, TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames]);
}  // namespace kernels
