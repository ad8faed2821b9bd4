#include "model/BankRowClip.h"

#include <cstring>

#include "model/ClipFields.h"

namespace {

using clipfields::Get;
using clipfields::Put;

constexpr std::size_t kFileOffset = 6;

}  // namespace

void EncodeBankRowClip(const BankRow& row, UInt8 out[kBankClipSize]) {
    std::memset(out, 0, kBankClipSize);
    Put(out, 0, row.channel);
    Put(out, 4, row.output);
    Put(out, kFileOffset, row.file.vRefNum);
    Put(out, kFileOffset + 2, row.file.parID);
    std::memcpy(out + kFileOffset + 6, row.file.name, sizeof row.file.name);
    Put(out, 76, row.pan);
    Put(out, 77, row.level);
    Put(out, 78, row.transpose);
    Put(out, 79, row.patch);
    Put(out, 80, row.bank);
}

void DecodeBankRowClip(const UInt8 in[kBankClipSize], BankRow& row) {
    row.channel = Get<decltype(row.channel)>(in, 0);
    row.output = Get<decltype(row.output)>(in, 4);
    row.file.vRefNum = Get<decltype(row.file.vRefNum)>(in, kFileOffset);
    row.file.parID = Get<decltype(row.file.parID)>(in, kFileOffset + 2);
    std::memcpy(row.file.name, in + kFileOffset + 6, sizeof row.file.name);
    if (row.file.name[0] > 63) row.file.name[0] = 0;  // a name never exceeds its 63 bytes
    row.pan = Get<decltype(row.pan)>(in, 76);
    row.level = Get<decltype(row.level)>(in, 77);
    row.transpose = Get<decltype(row.transpose)>(in, 78);
    row.patch = Get<decltype(row.patch)>(in, 79);
    row.bank = Get<decltype(row.bank)>(in, 80);
}
