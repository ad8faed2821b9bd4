#include "model/SampleFills.h"

#include "engine/CDRE.h"
#include "foundation/CError.h"

namespace {

thread_local StSampleFills* tOutermost = nullptr;

}  // namespace

StSampleFills::StSampleFills() : mOutermost(tOutermost == nullptr) {
    if (mOutermost) tOutermost = this;
}

StSampleFills::~StSampleFills() {
    if (!mOutermost) return;
    WaitForAll(false);
    tOutermost = nullptr;
}

void StSampleFills::Add(CDRE* engine, int slot, int zone, const TSampleRef& sample, const FSSpec& file) {
    if (tOutermost) tOutermost->mPending.push_back(Pending{engine, slot, zone, sample, file});
}

bool StSampleFills::Finish() { return !mOutermost || WaitForAll(true); }

bool StSampleFills::WaitForAll(bool tell) {
    bool all = true;
    for (Pending& p : mPending) {
        if (p.sample.WaitReady()) continue;
        // Frames that could not be read are never played: the zone lets go of them.
        all = false;
        p.engine->SetZoneSample(p.slot, p.zone, TSampleRef(), p.file);
        if (tell) CError::DoError("Error loading sample "_p, p.file.name);
    }
    mPending.clear();
    return all;
}
