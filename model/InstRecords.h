// The instrument's envelope records, shared by the instrument document and the
// envelope editor; the records the engine plays with (tuning, filter, LFO) are
// in engine/SlotRecords.h. Each is a plain record of 32-bit words; a flag word
// keeps its flag in the first byte followed by three pad bytes. In files they
// are stored word by word, big-endian (see InstRecordsIO.h); in memory they
// are native.
#pragma once

#include "engine/SlotRecords.h"
#include "platform/carbon/MacTypes.h"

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
