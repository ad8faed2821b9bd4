// Block rendering: the ring drain; the control pass (envelopes, LFOs, filter
// settings and gain ramps, eight voices at a time); the plan of each
// sounding voice's block; then the kernels' fetch, filters and mix into four
// stereo pairs (RenderWork.h). Engine time is kept in frames, so slices
// shorter than 32 frames step envelopes and the LFO on the same 32-frame
// grid as whole blocks do.
#include <cstring>

#include "engine/CDRE.h"
#include "engine/RenderControl.h"
#include "engine/RenderKernels.h"
#include "engine/RenderPlan.h"
#include "engine/RenderWork.h"

void CDRE::CalcAudioBuffer(SInt32 (*out)[2][kBlockFrames], SInt32 n) noexcept {
    if (!out) return;
    std::memset(out, 0, sizeof(SInt32) * kOutputPairs * 2 * kBlockFrames);
    if (n < 1 || n > kBlockFrames) return;
    if (!renderGate.EnterRender()) return;  // tables are being rewritten: silence

    TakeMidi();
    const KernelSet set = ActiveKernelSet();
    TRenderWork& work = *renderWork;
    ControlVoices(*this, work, n, set);
    PlanVoices(*this, work, n, set);
    RenderPlannedVoices(*this, work, n, MixShift(), out, set);
    if (streamFromDisk.load(std::memory_order_relaxed)) FollowStreams();
    renderGate.LeaveRender();
}
