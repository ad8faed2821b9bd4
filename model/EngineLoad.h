// The render gate of a load into an engine, closed for the load's scope.
// When the outermost one ends, the engine checks that the files its zones
// stream from open (StRenderGate); a file that would not open is named to
// the user then, once for the whole load, in one alert: its zones play only
// the part held in memory.
#pragma once

#include <optional>

#include "engine/CDRE.h"

// Control thread: names the streamed files the engine could not open (at
// the end of its last load, or when a voice needed them since) in one alert,
// each with the reason; nothing when there are none. Loads call it when they
// end; the application also when the engine says failures are waiting.
void ReportStreamOpenFailures(CDRE& engine);

class StEngineLoad {
public:
    explicit StEngineLoad(CDRE* engine) : mEngine(engine) { mGate.emplace(engine); }
    ~StEngineLoad();
    StEngineLoad(const StEngineLoad&) = delete;
    StEngineLoad& operator=(const StEngineLoad&) = delete;

private:
    CDRE* mEngine;
    std::optional<StRenderGate> mGate;
};
