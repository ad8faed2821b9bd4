#include "model/InstRowClip.h"

#include <cstring>

namespace {

// Fields are stored one by one at their offsets, in the machine's own order.
template <class T>
void Put(UInt8* out, std::size_t offset, T value) {
    std::memcpy(out + offset, &value, sizeof value);
}

template <class T>
void Get(const UInt8* in, std::size_t offset, T& value) {
    std::memcpy(&value, in + offset, sizeof value);
}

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
    Get(in, 0, row.resNum);
    Get(in, 2, row.loKey);
    Get(in, 4, row.hiKey);
    Get(in, 6, row.pitch);
    Get(in, 7, row.pan);
    Get(in, 8, row.minVel);
    Get(in, 9, row.maxVel);
    Get(in, 10, row.group);
    Get(in, kFileOffset, row.file.vRefNum);
    SInt32 parID = 0;  // a packed field: read through a local
    Get(in, kFileOffset + 2, parID);
    row.file.parID = parID;
    std::memcpy(row.file.name, in + kFileOffset + 6, sizeof row.file.name);
    if (row.file.name[0] > 63) row.file.name[0] = 0;  // a name never exceeds its 63 bytes
    TimeEnvelope& e = row.envelope;
    Get(in, kEnvelopeOffset, e.on);
    SInt32* words[6] = {&e.attack, &e.hold, &e.decay, &e.fourth, &e.release, &e.sustain};
    for (int i = 0; i < 6; ++i) Get(in, kEnvelopeOffset + 4 + 4 * i, *words[i]);
    Get(in, 112, row.tuning);
    Get(in, 116, row.loopStart);
    Get(in, 120, row.loopEnd);
    Get(in, 124, row.loopOn);
    Get(in, 125, row.level);
}
