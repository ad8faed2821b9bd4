// Sample data as the engine reads it: interleaved frames, each sample signed
// and little-endian, in a block that starts with four lead bytes (a copy of
// the first four data bytes) so that the engine may read up to four bytes
// before any sample.
#pragma once

#include <cstddef>

#include "platform/carbon/MacTypes.h"

namespace samples {

constexpr int kLeadBytes = 4;

// Makes samples as stored in a file (bytes of them, whole samples) the
// engine's, in place. bigEndian: each sample's bytes are reversed;
// offsetBinary: unsigned samples (128 is silence for 8 bits) are made signed.
void ConvertSamples(UInt8* samples, std::size_t bytes, int bytesPerSample, bool bigEndian, bool offsetBinary);
// Fills the lead of a block whose samples follow it.
void FillLead(Handle block);
// Makes a block of samples as stored in a file, read after kLeadBytes bytes
// of room, the engine's block: the samples converted and the lead filled.
void MakeEngineBlock(Handle block, int bytesPerSample, bool bigEndian, bool offsetBinary);

// The engine's block for the samples of a 'snd ' resource: the first
// keptChannels of storedChannels per frame, 8-bit samples made signed, wider
// ones made little-endian from the resource's big-endian bytes.
Handle SoundResourceBlock(const UInt8* stored, int storedChannels, int keptChannels,
                          int bytesPerSample, UInt32 frames);

}  // namespace samples
