// One MIDI message as the engine's ring holds it: 8 bytes.
#pragma once

#include "platform/carbon/MacTypes.h"

// alignas(8) lets a ring slot be read and written as one atomic word, so a
// reader never sees half of a packet that a writer is storing.
struct alignas(8) DorvuMIDIPacket {
    UInt8 status;  // channel messages carry the channel in the low nibble; 0 marks a free slot
    UInt8 data1;   // key, controller number, program, bend low 7 bits
    UInt8 data2;   // velocity, controller value, bend high 7 bits
    UInt8 data3;   // spare, carried unchanged
    UInt32 frame;  // offset within the buffer being rendered (the plug-ins' queues use it)
};
static_assert(sizeof(DorvuMIDIPacket) == 8, "a ring slot is 8 bytes");
