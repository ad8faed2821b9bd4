// The voice a new note takes when no voice is free.
#pragma once

#include "engine/CpuFeatures.h"

class CDRE;

// Among voices 0 .. limit - 1 (all sounding): the quietest released voice,
// else the quietest voice held by the pedal, else the quietest voice; the
// lowest index among equals. A voice's loudness is the larger magnitude of
// its last output, left or right. Every kernel set gives the same voice.
int QuietestVoice(const CDRE& e, int limit, KernelSet set);
