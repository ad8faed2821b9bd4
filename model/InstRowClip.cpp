#include "model/InstRowClip.h"

#include <cstring>

#include "model/ClipFields.h"

namespace {

using clipfields::Get;
using clipfields::Put;

constexpr std::size_t kFileOffset = 12;
constexpr std::size_t kEnvelopeOffset = 84;

}  // namespace

void EncodeInstRowClip(const InstRow& row, UInt8 out[kInstClipSize]) {
    std::memset(out, 0, kInstClipSize);
    Put(out, 0, row.resNum);
    Put(out, 2, row.loKey);
    Put(out, 4, row.hiKey);
    Put(out, 6, row.pitch);
    Put(out, 7, row.pan);
    Put(out, 8, row.minVel);
    Put(out, 9, row.maxVel);
    Put(out, 10, row.group);
    Put(out, kFileOffset, row.file.vRefNum);
    Put(out, kFileOffset + 2, static_cast<SInt32>(row.file.parID));
    std::memcpy(out + kFileOffset + 6, row.file.name, sizeof row.file.name);
    const TimeEnvelope& e = row.envelope;
    Put(out, kEnvelopeOffset, e.on);
    const SInt32 words[6] = {e.attack, e.hold, e.decay, e.fourth, e.release, e.sustain};
    for (int i = 0; i < 6; ++i) Put(out, kEnvelopeOffset + 4 + 4 * i, words[i]);
    Put(out, 112, row.tuning);
    Put(out, 116, row.loopStart);
    Put(out, 120, row.loopEnd);
    Put(out, 124, row.loopOn);
    Put(out, 125, row.level);
}

void DecodeInstRowClip(const UInt8 in[kInstClipSize], InstRow& row) {
    row.resNum = Get<decltype(row.resNum)>(in, 0);
    row.loKey = Get<decltype(row.loKey)>(in, 2);
    row.hiKey = Get<decltype(row.hiKey)>(in, 4);
    row.pitch = Get<decltype(row.pitch)>(in, 6);
    row.pan = Get<decltype(row.pan)>(in, 7);
    row.minVel = Get<decltype(row.minVel)>(in, 8);
    row.maxVel = Get<decltype(row.maxVel)>(in, 9);
    row.group = Get<decltype(row.group)>(in, 10);
    row.file.vRefNum = Get<decltype(row.file.vRefNum)>(in, kFileOffset);
    row.file.parID = Get<SInt32>(in, kFileOffset + 2);
    std::memcpy(row.file.name, in + kFileOffset + 6, sizeof row.file.name);
    if (row.file.name[0] > 63) row.file.name[0] = 0;  // a name never exceeds its 63 bytes
    TimeEnvelope& e = row.envelope;
    e.on = Get<decltype(e.on)>(in, kEnvelopeOffset);
    SInt32* words[6] = {&e.attack, &e.hold, &e.decay, &e.fourth, &e.release, &e.sustain};
    for (int i = 0; i < 6; ++i) *words[i] = Get<SInt32>(in, kEnvelopeOffset + 4 + 4 * i);
    row.tuning = Get<decltype(row.tuning)>(in, 112);
    row.loopStart = Get<decltype(row.loopStart)>(in, 116);
    row.loopEnd = Get<decltype(row.loopEnd)>(in, 120);
    row.loopOn = Get<decltype(row.loopOn)>(in, 124);
    row.level = Get<decltype(row.level)>(in, 125);
}
