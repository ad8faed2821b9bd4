/*
 * Packs one bank row into the fixed clipboard record and unpacks it again, each field at a fixed
 * offset in native byte order. Encoding zeroes the whole record first, so the padding bytes 5 and
 * 81..83 are always zero. Decoding sets the file through SetBankRowFile, so the row's file
 * reference follows the same rule as any other file change.
 */
#include "model/BankRowClip.h"

#include <cstring>

#include "platform/carbon/Endian.h"

namespace {

using endian::GetNative;
using endian::PutNative;

// The FSSpec's fields follow: vRefNum at 6, parID at 8 and the 64-byte name at 12, which ends just
// before pan at 76.
constexpr std::size_t kFileOffset = 6;

}  // namespace

void EncodeBankRowClip(const BankRow& row, UInt8 out[kBankClipSize]) {
    std::memset(out, 0, kBankClipSize);
    PutNative(out, 0, row.channel);
    PutNative(out, 4, row.output);
    PutNative(out, kFileOffset, row.file.vRefNum);
    PutNative(out, kFileOffset + 2, row.file.parID);
    std::memcpy(out + kFileOffset + 6, row.file.name, sizeof row.file.name);
    PutNative(out, 76, row.pan);
    PutNative(out, 77, row.level);
    PutNative(out, 78, row.transpose);
    PutNative(out, 79, row.patch);
    PutNative(out, 80, row.bank);
}

void DecodeBankRowClip(const UInt8 in[kBankClipSize], BankRow& row) {
    row.channel = GetNative<decltype(row.channel)>(in, 0);
    row.output = GetNative<decltype(row.output)>(in, 4);
    FSSpec file;
    file.vRefNum = GetNative<decltype(file.vRefNum)>(in, kFileOffset);
    file.parID = GetNative<decltype(file.parID)>(in, kFileOffset + 2);
    std::memcpy(file.name, in + kFileOffset + 6, sizeof file.name);
    if (file.name[0] > 63) file.name[0] = 0;  // a name never exceeds its 63 bytes
    SetBankRowFile(row, file);
    row.pan = GetNative<decltype(row.pan)>(in, 76);
    row.level = GetNative<decltype(row.level)>(in, 77);
    row.transpose = GetNative<decltype(row.transpose)>(in, 78);
    row.patch = GetNative<decltype(row.patch)>(in, 79);
    row.bank = GetNative<decltype(row.bank)>(in, 80);
}
