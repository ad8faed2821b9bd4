// How the failures of sample-file readers and writers reach the user: each one
// shown at once in an error alert, its words and, when it has one, its code.
#pragma once

#include "foundation/samplefiles/SampleFileFailures.h"

// The receiver that the loaders, the imports and the application give their
// readers: shows the failure as it happens, inside any alert hold around it.
void ShowSampleFileFailure(const SampleFileFailure& failure);
