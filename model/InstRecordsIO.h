// The parameter records as stored in the instrument file: word by word,
// big-endian, a flag word as its flag byte and three zero pad bytes.
//
// Decoding takes only what the stored bytes hold: the flag byte when the
// record's first byte is present, and each word that lies wholly inside the
// bytes; everything else keeps the value it had.
#pragma once

#include <cstddef>

#include "model/InstRecords.h"

namespace recio {

constexpr std::size_t kTimeEnvelopeSize = sizeof(TimeEnvelope);     // 28
constexpr std::size_t kEnvelopePacketSize = sizeof(EnvelopePacket); // 42256
constexpr std::size_t kFilterSize = sizeof(FilterPacket);           // 52
constexpr std::size_t kLFOSize = sizeof(LFOPacket);                 // 44
constexpr std::size_t kTuningSize = sizeof(TuningPacket);           // 6064
constexpr std::size_t kOldEnvelopeSize = 24;                        // six words, no flag

void Encode(const EnvelopePacket& in, UInt8* out);
void Encode(const FilterPacket& in, UInt8* out);
void Encode(const LFOPacket& in, UInt8* out);
void Encode(const TuningPacket& in, UInt8* out);

void Decode(const UInt8* bytes, std::size_t size, EnvelopePacket& out);
void Decode(const UInt8* bytes, std::size_t size, FilterPacket& out);
void Decode(const UInt8* bytes, std::size_t size, LFOPacket& out);
void Decode(const UInt8* bytes, std::size_t size, TuningPacket& out);
// The older one-envelope form: attack, hold, decay, fourth, release, sustain.
void DecodeOldEnvelope(const UInt8* bytes, std::size_t size, TimeEnvelope& out);

}  // namespace recio
