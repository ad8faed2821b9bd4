// Runs the filters of every planned voice over its block samples.
#pragma once

class CDRE;
struct TRenderWork;

void FilterPlannedVoices(CDRE& engine, TRenderWork& work);
