#include "model/EngineLoad.h"

#include <algorithm>

#include "engine/StreamFiles.h"
#include "foundation/windows/CError.h"

namespace {

// A long list would not fit an alert; the rest are counted.
constexpr std::size_t kFilesNamed = 8;

ConstStr255Param ReasonText(OSErr error) {
    switch (error) {
        case fnfErr: return "The file is no longer there."_p;
        case tmfoErr: return "Too many files are open."_p;
        case permErr: return "The file may not be read."_p;
        default: return "The file could not be read."_p;
    }
}

}  // namespace

StEngineLoad::~StEngineLoad() {
    const bool outermost = mEngine->renderGate.Depth() == 1;
    mGate.reset();  // the streamed files are opened here
    if (!outermost) return;
    try {
        ReportStreamOpenFailures(*mEngine);
    } catch (...) {
        // Without memory for the message the zones still play what is in memory.
    }
}

void ReportStreamOpenFailures(CDRE& engine) {
    const std::vector<TStreamOpenFailure> failures = engine.TakeStreamOpenFailures();
    if (failures.empty()) return;
    StHeldErrors oneAlert(StHeldErrors::Shown::Together);
    const std::size_t named = std::min(failures.size(), kFilesNamed);
    for (std::size_t i = 0; i < named; ++i) {
        CError::DoError("Error opening sample file for streaming from disk; only its first part will play:"_p,
                        failures[i].file.name, ReasonText(failures[i].error));
    }
    if (failures.size() > named)
        CError::DoError("Further sample files that could not be opened for streaming from disk:"_p,
                        SInt32(failures.size() - named));
}
