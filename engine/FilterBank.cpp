#include "engine/FilterBank.h"

#include "engine/CDRE.h"
#include "engine/RenderWork.h"

void FilterPlannedVoices(CDRE& e, TRenderWork& work) {
    for (int p = 0; p < work.planCount; ++p) {
        const TVoicePlan& plan = work.plans[p];
        if (!plan.filtered || plan.produced == 0) continue;
        e.voiceFilter[plan.voice][0]->getSamplesFP(work.samples[plan.voice][0], plan.produced);
        if (plan.stereo) e.voiceFilter[plan.voice][1]->getSamplesFP(work.samples[plan.voice][1], plan.produced);
    }
}
