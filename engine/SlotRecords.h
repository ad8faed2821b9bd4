// The instrument records its slot's voices play with: tuning, filter and LFO.
// The instrument document keeps them per instrument and its editors change
// them; the engine copies them into the slot it loads. Each is a plain record
// of 32-bit words; a flag word keeps its flag in the first byte followed by
// three pad bytes. In files they are stored word by word, big-endian (see
// model/InstRecordsIO.h); in memory they are native.
#pragma once

#include "engine/SystemLimits.h"
#include "platform/carbon/MacTypes.h"

struct FilterPacket {
    UInt8 on = 0;
    UInt8 pad[3]{};
    SInt32 cutoff = 1000;       // Hz, 0..48000
    SInt32 resonance = 0;       // 0..100
    SInt32 keyTracking = 50;    // -250..250
    SInt32 velocity = 0;        // -250..250
    SInt32 breath = 0;          // -250..250
    SInt32 gain = 0;            // -100..100
    SInt32 reserved[6]{};
};
static_assert(sizeof(FilterPacket) == 52);

struct LFOPacket {
    UInt8 on = 0;
    UInt8 pad[3]{};
    SInt32 rate = 50;           // 1..100
    SInt32 pitchDepth = 100;    // -100..100
    SInt32 filterDepth = 0;     // -100..100
    SInt32 modWheelShare = 100; // 0..100 percent
    SInt32 ampDepth = 0;        // -100..100
    SInt32 reserved[5]{};
};
static_assert(sizeof(LFOPacket) == 44);

struct TuningPacket {
    UInt8 bendRange = 2;        // semitones, 0..48
    UInt8 pad[3]{};
    SInt32 instTuning = 0;      // cents, -2400..2400
    SInt32 reserved[5]{};
    SInt32 rowCount = 1;        // filled in by GetTuning
    SInt32 sampleTuning[kMaxInstRows]{};  // cents per row
};
static_assert(sizeof(TuningPacket) == 6064);
