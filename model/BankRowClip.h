// The 84-byte clipboard record of one bank row, scrap type 'DRBN', in the
// machine's own byte order (it is not meant to travel between machines).
#pragma once

#include <cstddef>

#include "model/BankRow.h"

constexpr OSType kBankClipType = FourCC("DRBN");
constexpr std::size_t kBankClipSize = 84;

void EncodeBankRowClip(const BankRow& row, UInt8 out[kBankClipSize]);
void DecodeBankRowClip(const UInt8 in[kBankClipSize], BankRow& row);
