/*
 * Packs one instrument row into the 128-byte clipboard record and unpacks it, field by field at
 * fixed offsets in native byte order. Encoding starts from a zeroed buffer, so gaps stay zero.
 * Decoding leaves the row's fileReference as it was.
 */
#include "model/InstRowClip.h"

#include <cstring>

#include "platform/carbon/Endian.h"

namespace {

using endian::GetNative;
using endian::PutNative;

constexpr std::size_t kFileOffset = 12;
constexpr std::size_t kEnvelopeOffset = 84;

}  // namespace

void EncodeInstRowClip(const InstRow& row, UInt8 out[kInstClipSize]) {
    std::memset(out, 0, kInstClipSize);
    // The 16-bit resNum and keys sit at 0..5, and pitch, pan, the two velocities and group take
    // one byte each at 6..10.
    PutNative(out, 0, row.resNum);
    PutNative(out, 2, row.loKey);
    PutNative(out, 4, row.hiKey);
    PutNative(out, 6, row.pitch);
    PutNative(out, 7, row.pan);
    PutNative(out, 8, row.minVel);
    PutNative(out, 9, row.maxVel);
    PutNative(out, 10, row.group);
    // The file takes vRefNum at 12, parID as 32 bits at 14, and the name buffer from 18 through
    // 81.
    PutNative(out, kFileOffset, row.file.vRefNum);
    PutNative(out, kFileOffset + 2, static_cast<SInt32>(row.file.parID));
    std::memcpy(out + kFileOffset + 6, row.file.name, sizeof row.file.name);
    const TimeEnvelope& e = row.envelope;
    // The envelope starts at 84: its flag byte with zero padding, then six words at 88..111.
    PutNative(out, kEnvelopeOffset, e.on);
    const SInt32 words[6] = {e.attack, e.hold, e.decay, e.fourth, e.release, e.sustain};
    for (int i = 0; i < 6; ++i) PutNative(out, kEnvelopeOffset + 4 + 4 * i, words[i]);
    PutNative(out, 112, row.tuning);
    PutNative(out, 116, row.loopStart);
    PutNative(out, 120, row.loopEnd);
    PutNative(out, 124, row.loopOn);
    PutNative(out, 125, row.level);
}

void DecodeInstRowClip(const UInt8 in[kInstClipSize], InstRow& row) {
    row.resNum = GetNative<decltype(row.resNum)>(in, 0);
    row.loKey = GetNative<decltype(row.loKey)>(in, 2);
    row.hiKey = GetNative<decltype(row.hiKey)>(in, 4);
    row.pitch = GetNative<decltype(row.pitch)>(in, 6);
    row.pan = GetNative<decltype(row.pan)>(in, 7);
    row.minVel = GetNative<decltype(row.minVel)>(in, 8);
    row.maxVel = GetNative<decltype(row.maxVel)>(in, 9);
    row.group = GetNative<decltype(row.group)>(in, 10);
    row.file.vRefNum = GetNative<decltype(row.file.vRefNum)>(in, kFileOffset);
    row.file.parID = GetNative<SInt32>(in, kFileOffset + 2);
    std::memcpy(row.file.name, in + kFileOffset + 6, sizeof row.file.name);
    // For example, a length byte of 200 from a damaged record leaves the name empty rather than
    // keeping it.
    if (row.file.name[0] > 63) row.file.name[0] = 0;  // a name never exceeds its 63 bytes
    TimeEnvelope& e = row.envelope;
    e.on = GetNative<decltype(e.on)>(in, kEnvelopeOffset);
    SInt32* words[6] = {&e.attack, &e.hold, &e.decay, &e.fourth, &e.release, &e.sustain};
    for (int i = 0; i < 6; ++i) *words[i] = GetNative<SInt32>(in, kEnvelopeOffset + 4 + 4 * i);
    row.tuning = GetNative<decltype(row.tuning)>(in, 112);
    row.loopStart = GetNative<decltype(row.loopStart)>(in, 116);
    row.loopEnd = GetNative<decltype(row.loopEnd)>(in, 120);
    row.loopOn = GetNative<decltype(row.loopOn)>(in, 124);
    // level sits after loopOn at 125; bytes 126 and 127 stay zero on encode and are ignored on
    // decode.
    row.level = GetNative<decltype(row.level)>(in, 125);
}
