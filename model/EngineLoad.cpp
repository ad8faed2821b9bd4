#include "model/EngineLoad.h"

#include <algorithm>

#include "engine/StreamFiles.h"
#include "foundation/windows/CError.h"

namespace {

// A long list would not fit an alert; the rest are counted.
constexpr std::size_t kFilesNamed = 8;

// What went wrong and what it means, before the file's name.
ConstStr255Param FailureText(const TStreamOpenFailure& failure) {
    if (failure.replaced)
        return "The sample file to stream from disk was replaced or changed since it was loaded; "
               "only its first part will play:"_p;
    switch (failure.error) {
        case tmfoErr: return "Too many files are open to stream this sample from disk; only its first part will play:"_p;
        case fnfErr: return "The sample file to stream from disk is no longer there; only its first part will play:"_p;
        case permErr: return "The sample file to stream from disk may not be read; only its first part will play:"_p;
        default: return "Error opening sample file for streaming from disk; only its first part will play:"_p;
    }
}

}  // namespace

void ReportStreamOpenFailures(CDRE& engine) {
    const std::vector<TStreamOpenFailure> failures = engine.TakeStreamOpenFailures();
    if (failures.empty()) return;
    StHeldErrors oneAlert(StHeldErrors::Shown::Together);
    const std::size_t named = std::min(failures.size(), kFilesNamed);
    for (std::size_t i = 0; i < named; ++i) {
        CError::DoError(FailureText(failures[i]), failures[i].file.name);
    }
    if (failures.size() > named)
        CError::DoError("Further sample files that could not be opened for streaming from disk:"_p,
                        SInt32(failures.size() - named));
}

StEngineLoad::~StEngineLoad() {
    const bool outermost = mEngine->renderGate.Depth() == 1;
    mGate.reset();  // the streamed files are checked here
    if (!outermost) return;
    try {
        ReportStreamOpenFailures(*mEngine);
    } catch (...) {
        // Without memory for the message the zones still play what is in memory.
    }
}
