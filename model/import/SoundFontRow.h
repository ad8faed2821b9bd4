// Conversions of a SoundFont split's values into an instrument row's:
// pan, the envelope in hundredths of a second and percent, the root key.
#pragma once

#include "foundation/samplefiles/CSoundFont.h"
#include "model/InstRecords.h"

namespace import {

// Pan in 0.1 % units (-500 left .. 500 right) to a row's pan 0..127, 64 centre.
// A sum of two levels beyond -500..500 is taken as hard left or right.
SInt8 RowPanFromSoundFont(SInt32 pan);

// The row's envelope from the split's volume envelope; the hold and decay
// follow the key (root key - 60) as the SoundFont's keynum generators say.
TimeEnvelope RowEnvelopeFromSoundFont(const SFVolEnvelope& env, SInt32 rootKey, const TimeEnvelope& defaults);

// The split's root key when it has one in 0..127, else the sample's original
// pitch; 60 when that is outside 0..127 too (255: an unpitched sample).
SInt8 RowRootKey(SInt32 splitRootKey, UInt8 originalPitch);

}  // namespace import
