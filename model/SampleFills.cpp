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

bool StSampleFills::KeyOf(const FSSpec& file, SInt32 form, UInt32 frameLimit, TSampleKey* key) {
    const auto look = [&] { return TSampleStore::KeyOf(FSSpecToPath(file), form, frameLimit, key); };
    if (!tOutermost) return look();
    std::string name(reinterpret_cast<const char*>(&file), sizeof file);
    name.append(reinterpret_cast<const char*>(&form), sizeof form);
    name.append(reinterpret_cast<const char*>(&frameLimit), sizeof frameLimit);
    auto [known, added] = tOutermost->mKeys.try_emplace(std::move(name));
    if (added && look()) known->second = *key;
    if (!known->second) return false;
    *key = *known->second;
    return true;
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
