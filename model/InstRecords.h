// The instrument's parameter records, shared by the instrument document, the
// floating editors and the engine's slot tables. Each is a plain record of
// 32-bit words; a flag word keeps its flag in the first byte followed by three
// pad bytes. In files they are stored word by word, big-endian (see
// InstRecordsIO.h); in memory they are native.
#pragma once

#include "platform/carbon/MacTypes.h"

constexpr int kMaxInstRows = 1508;

// One amplitude envelope; times in hundredths of a second.
struct TimeEnvelope {
    UInt8 on = 1;           // 1: the envelope applies; 0: the zone plays without envelope
    UInt8 pad[3]{};
    SInt32 attack = 0;
    SInt32 hold = 0;
    SInt32 decay = 0;
    SInt32 fourth = 0;      // stored and converted, not used by the engine's envelope
    SInt32 release = 20;
    SInt32 sustain = 100;   // percent of full level
};
static_assert(sizeof(TimeEnvelope) == 28);

// All envelopes of an instrument: the one-for-all flag, the global envelope,
// and one envelope per row.
struct EnvelopePacket {
    UInt8 oneForAll = 1;
    UInt8 pad[3]{};
    TimeEnvelope global;
    TimeEnvelope rows[kMaxInstRows];
};
static_assert(sizeof(EnvelopePacket) == 42256);

// What the instrument keeps and exchanges with the envelope editor.
struct EnvelopeWindowPacket {
    SInt32 rowCount = 0;          // filled in by GetEnvelope
    EnvelopePacket envelopes;
    SInt32 velocityAmpMod = 60;   // -100..100
    SInt32 balanceAmpMod = 0;     // -100..100
    UInt8 newCurves = 1;          // 1: the engine's new amplitude curves
    UInt8 pad[3]{};
};
static_assert(sizeof(EnvelopeWindowPacket) == 42272);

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
