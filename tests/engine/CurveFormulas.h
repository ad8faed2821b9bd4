// The engine's lookup curves and its pan and amplitude calculations, worked
// out here from their definitions and apart from the engine's code: the
// reference renderer plays with these, and the curve tests hold the engine's
// tables and calculations to them over every index and every byte.
#pragma once

#include "platform/carbon/MacTypes.h"

namespace enginetest::curves {

struct Tables {
    UInt8 ampOld[256];              // raised cosine, old curves
    UInt8 ampNew[256];              // exponential, new curves
    UInt8 panSine[128];             // pan law, old curves
    UInt8 panLog[128];              // pan law, new curves
    UInt16 envCosine[4097];         // envelope level to gain, old curves
    UInt16 envDb[4097];             // envelope level to gain, new curves (96 dB)
    UInt8 velocity[201][256];       // row r + 100 for the velocity modulation r
    float sine[65536];              // one period of the LFO
};

// Built once, on first use.
const Tables& Formulas();

// The effective pan 0..127 of a channel pan and a zone pan, each a byte as
// the engine receives it (bytes above 127 read as negative numbers).
int Pan(int channelPanByte, int zonePanByte);

// A value 0..127 scaled by a modulation -100..100, modulo 256.
int Modulate(int value, int modulation);

// One side's gain 0..255 with the new or the old curves. Arguments are the
// bytes the engine receives: velocity, volume, pan and expression unsigned,
// the two modulations and the level signed.
int AmpNew(int velocity, int volume, int pan, int expression, int velMod, int balMod, int level);
int AmpOld(int velocity, int volume, int pan, int expression, int velMod, int balMod, int level);

}  // namespace enginetest::curves
