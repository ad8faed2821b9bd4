// Sample data as the engine reads it: interleaved frames, each sample signed
// and little-endian, in a block that starts with four lead bytes (a copy of
// the first four data bytes) so that the engine may read up to four bytes
// before any sample.
#pragma once

#include "platform/carbon/MacTypes.h"

namespace samples {

constexpr int kLeadBytes = 4;

// Converts a handle of samples as stored in a file (taken over) and gives the
// engine's block, or null when memory ran out (the data are then freed).
// bigEndian: each sample's bytes are reversed; offsetBinary: unsigned samples
// (128 is silence for 8 bits) are made signed.
Handle ToEngineBlock(Handle data, int bytesPerSample, bool bigEndian, bool offsetBinary);

// The engine's block for the samples of a 'snd ' resource: the first
// keptChannels of storedChannels per frame, 8-bit samples made signed, wider
// ones made little-endian from the resource's big-endian bytes.
Handle SoundResourceBlock(const UInt8* stored, int storedChannels, int keptChannels,
                          int bytesPerSample, UInt32 frames);

}  // namespace samples
