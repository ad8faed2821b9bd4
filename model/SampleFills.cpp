/*
 * Lets a load wait for the frames that the store's helpers read. The first StSampleFills on a
 * thread becomes the outermost, holds the helpers, and collects every Add and a cache of file
 * keys. Nested scopes do nothing. Finish, or failing that the destructor, points each finished
 * zone at its data and empties the zones whose read failed. Only Finish tells the user.
 */
#include "model/SampleFills.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "engine/CDRE.h"
#include "foundation/windows/CError.h"
#include "model/SampleMessages.h"

namespace {

// Thread-local, so loads on different threads each have their own outermost scope.
thread_local StSampleFills* tOutermost = nullptr;

}  // namespace

StSampleFills::StSampleFills() : mOutermost(tOutermost == nullptr) {
    if (!mOutermost) return;
    tOutermost = this;
    TSampleStore::Shared().HoldHelpers();  // the same few threads read every sample of the load
}

StSampleFills::~StSampleFills() {
    if (!mOutermost) return;
    // Helpers are released only after every pending sample has been waited for. A false argument
    // keeps the destructor from showing alerts.
    WaitForAll(false);
    TSampleStore::Shared().ReleaseHelpers();
    tOutermost = nullptr;
}

void StSampleFills::Add(CDRE* engine, int slot, int zone, const TSampleRef& sample, const FSSpec& file) {
    // With no outermost scope on this thread, the sample is not recorded.
    if (tOutermost) tOutermost->mPending.push_back(Pending{engine, slot, zone, sample, file});
}

bool StSampleFills::FileForm::operator==(const FileForm& other) const {
    return form == other.form && frameLimit == other.frameLimit && std::memcmp(&file, &other.file, sizeof file) == 0;
}

std::size_t StSampleFills::FileFormHash::operator()(const FileForm& f) const noexcept {
    const std::string_view bytes(reinterpret_cast<const char*>(&f.file), sizeof f.file);
    return std::hash<std::string_view>{}(bytes) ^ (std::size_t(UInt32(f.form)) * 0x9E3779B97F4A7C15ull) ^
           (std::size_t(f.frameLimit) << 1);
}

bool StSampleFills::KeyOf(const FSSpec& file, SInt32 form, UInt32 frameLimit, TSampleKey* key) {
    const auto look = [&] { return TSampleStore::KeyOf(FSSpecToPath(file), form, frameLimit, key); };
    if (!tOutermost) return look();
    // A failed lookup leaves the entry empty, so the same file and form fail again without asking
    // the file system.
    auto [known, added] = tOutermost->mKeys.try_emplace(FileForm{file, form, frameLimit});
    if (added && look()) known->second = *key;
    if (!known->second) return false;
    *key = *known->second;
    return true;
}

bool StSampleFills::Finish() { return !mOutermost || WaitForAll(true); }

bool StSampleFills::WaitForAll(bool tell) {
    bool all = true;
    for (Pending& p : mPending) {
        if (p.sample.WaitReady()) {
            // A block that the helper made has its place only now.
            if (p.engine->ZoneSample(p.slot, p.zone).SameSample(p.sample)) p.engine->PointZoneAtData(p.slot, p.zone);
            continue;
        }
        // Frames that could not be read are never played: the zone lets go of them.
        all = false;
        p.engine->SetZoneSample(p.slot, p.zone, TSampleRef(), p.file);
        if (!tell) continue;
        if (p.sample.LackedMemory()) ReportSampleOutOfMemory(p.file);
        else CError::DoError("Error loading sample "_p, p.file.name);
    }
    mPending.clear();
    return all;
}
