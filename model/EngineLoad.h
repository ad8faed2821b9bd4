// The render gate of a load into an engine, closed for the load's scope.
// When the outermost one ends, the engine opens the files its zones stream
// from (StRenderGate); a file that would not open is named to the user then,
// once for the whole load, in one alert: its zones play only the part held
// in memory.
#pragma once

#include <optional>

#include "engine/CDRE.h"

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
