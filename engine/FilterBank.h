// The filters of the render call, the voices side by side.
#pragma once

class CDRE;
struct TRenderWork;

// Runs the filters of every planned voice over its block samples.
void FilterPlannedVoices(CDRE& engine, TRenderWork& work, int n);
