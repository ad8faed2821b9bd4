// The sound header of a 'snd ' resource, checked against the resource's bytes.
// Three layouts share their first 22 bytes; the byte at offset 20 (the encoding)
// tells which one it is: standard (0), extended (0xFF) or compressed (0xFE).
#pragma once

#include "platform/carbon/MacTypes.h"

struct SoundHeaderInfo {
    UInt8 encoding = 0;
    UInt8 baseFrequency = 0;       // root key as a MIDI note
    UnsignedFixed sampleRate = 0;  // 16.16 hertz
    UInt32 loopStart = 0;
    UInt32 loopEnd = 0;
    // Standard and extended headers: the samples that follow the header.
    UInt32 channels = 0;
    UInt32 frames = 0;
    UInt16 sampleBits = 0;
    UInt32 sampleOffset = 0;  // from the start of the resource
    UInt32 sampleBytes = 0;
};

enum : OSErr { kUnknownSoundEncoding = 1 };

// Reads the header at headerOffset of a resource of 'size' bytes. noErr;
// kUnknownSoundEncoding for an encoding other than 0, 0xFE and 0xFF; badFormat
// when the header, or the samples it counts, do not lie inside the resource.
OSErr ReadSoundHeader(const UInt8* resource, UInt32 size, UInt32 headerOffset, SoundHeaderInfo* info);
