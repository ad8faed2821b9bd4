// Level normalising of an instrument (command 1373): every row's sample is
// measured in a temporary engine of its own, and the row levels are set so
// that each row sounds as loud, in its loudest stretch, as the quietest one,
// which gets the full level. The engine that plays is not touched.
#pragma once

#include "platform/carbon/MacTypes.h"

class DRInst;

// The measuring window of the instrument's normalise command, in seconds.
constexpr float kNormaliseWindowSeconds = 1.0f;

// Measures with windows of windowSeconds and sets the changed levels through
// the instrument's setter, so that it is marked modified and entered again
// into the engine when it plays. Rows that cannot be loaded (their loader has
// said why), silent rows, and rows without file name or sample kind keep
// their levels. With showProgress a progress window follows the rows.
void NormaliseLevels(DRInst& inst, float windowSeconds, Boolean showProgress = false);
