/*
 * Range test that decides whether a bank row loads, and the row's file setter.
 */
#include "model/BankRow.h"

#include "model/FileAliasEntries.h"

bool IsValidBankRow(const BankRow& row) {
    // transpose + 120 as an unsigned byte is at most 240 only for -120..120.
    const UInt8 shiftedTranspose = static_cast<UInt8>(row.transpose + 120);
    // Pan and level are signed bytes, so >= 0 rejects their none value -1, and the none transpose
    // -127 shifts to 249 and fails.
    return row.file.name[0] != 0 && row.channel >= 0 && row.channel <= 16 && row.output <= kOutputPairs &&
           row.pan >= 0 && shiftedTranspose <= 240 && row.level >= 0 && row.patch <= 128 &&
           row.bank <= 128;
}

void SetBankRowFile(BankRow& row, const FSSpec& file) { SetRowFile(row.file, row.fileReference, file); }
