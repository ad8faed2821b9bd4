/*
 * Describes the bank's per-row attributes and reads its stored counts and 'FRPY' records. For each
 * attribute there is its resource (type, id, name and write-error text), its default, a repair for
 * a stored byte, and a byte get and set on BankRow. Patch and bank share type 'PTBN', with ids 128
 * and 129. BankRowCountFrom reconciles the data fork's count byte with the full count resource,
 * and ReadFileReplyRecord takes one fixed-size 'FRPY' record apart into an FSSpec.
 */
#include "model/BankFormat.h"

#include <cstring>

#include "platform/carbon/Endian.h"

BankAttrResource BankAttrResourceOf(BankAttr attr) {
    switch (attr) {
        case BankAttr::Output:
            return {FourCC("OUTP"), 128, "Output"_p, "Error writing output data to instrument. Error = "_p};
        case BankAttr::Level:
            return {FourCC("LEVL"), 128, "Level"_p, "Error writing level data to instrument. Error = "_p};
        case BankAttr::Pan:
            return {FourCC("PAN "), 128, "Pan"_p, "Error writing pan data to instrument. Error = "_p};
        case BankAttr::Transpose:
            return {FourCC("TRAN"), 128, "Transpose"_p, "Error writing Transpose data to instrument. Error = "_p};
        case BankAttr::Patch:
            return {FourCC("PTBN"), 128, "Patch"_p, "Error writing patch data to instrument. Error = "_p};
        case BankAttr::Bank:
            return {FourCC("PTBN"), 129, "Bank"_p, "Error writing bank data to instrument. Error = "_p};
    }
    // Reached only for a value outside the enum; the name and error text are null.
    return {0, 0, nullptr, nullptr};
}

// A row without a file gets the "no" markers. A patch counts rows from 1 and wraps every 128: row
// 0 gives 1, row 127 gives 128 and row 128 gives 1.
UInt8 BankAttrDefault(BankAttr attr, int row, bool hasFile) {
    switch (attr) {
        case BankAttr::Output: return hasFile ? 1 : 0;
        case BankAttr::Level: return static_cast<UInt8>(hasFile ? 127 : kBankNoLevel);
        case BankAttr::Pan: return static_cast<UInt8>(hasFile ? 64 : kBankNoPan);
        case BankAttr::Transpose: return static_cast<UInt8>(hasFile ? 0 : kBankNoTranspose);
        case BankAttr::Patch: return hasFile ? static_cast<UInt8>(row % 128 + 1) : 0;
        case BankAttr::Bank: return hasFile ? 1 : 0;
    }
    return 0;
}

// Output above kOutputPairs becomes 0. Level and pan, read as signed bytes, become -1 (0xFF) below
// -1, so 0x80 (-128) gives 0xFF. Transpose keeps kBankNoTranspose or -120..120 and is otherwise
// set to kBankNoTranspose. Patch and bank above 128 become 0.
UInt8 BankAttrRepair(BankAttr attr, UInt8 stored) {
    const SInt8 signedValue = static_cast<SInt8>(stored);
    switch (attr) {
        case BankAttr::Output: return stored > kOutputPairs ? 0 : stored;
        case BankAttr::Level:
        case BankAttr::Pan: return signedValue < -1 ? static_cast<UInt8>(-1) : stored;
        case BankAttr::Transpose:
            return signedValue == kBankNoTranspose || (signedValue >= -120 && signedValue <= 120)
                       ? stored
                       : static_cast<UInt8>(kBankNoTranspose);
        case BankAttr::Patch:
        case BankAttr::Bank: return stored > 128 ? 0 : stored;
    }
    return stored;
}

// Level, pan and transpose are signed in the row and raw bytes in the resource. The casts here and
// in SetBankAttr undo each other, so -1 is stored as 0xFF and read back as -1.
UInt8 GetBankAttr(const BankRow& row, BankAttr attr) {
    switch (attr) {
        case BankAttr::Output: return row.output;
        case BankAttr::Level: return static_cast<UInt8>(row.level);
        case BankAttr::Pan: return static_cast<UInt8>(row.pan);
        case BankAttr::Transpose: return static_cast<UInt8>(row.transpose);
        case BankAttr::Patch: return row.patch;
        case BankAttr::Bank: return row.bank;
    }
    return 0;
}

void SetBankAttr(BankRow& row, BankAttr attr, UInt8 value) {
    switch (attr) {
        case BankAttr::Output: row.output = value; break;
        case BankAttr::Level: row.level = static_cast<SInt8>(value); break;
        case BankAttr::Pan: row.pan = static_cast<SInt8>(value); break;
        case BankAttr::Transpose: row.transpose = static_cast<SInt8>(value); break;
        case BankAttr::Patch: row.patch = value; break;
        case BankAttr::Bank: row.bank = value; break;
    }
}

// The stored count is used only when it is at most kBankMaxRows and its low byte equals the count
// byte. Byte 0 with a stored 256 gives 256; byte 5 with a stored 256 gives 5.
int BankRowCountFrom(UInt8 countByte, const UInt8* resource, std::size_t resourceSize) {
    if (resource == nullptr || resourceSize < 4) return countByte;
    const UInt32 full = endian::LoadBE32(resource);
    if (full > static_cast<UInt32>(kBankMaxRows) || full % 256 != countByte) return countByte;
    return static_cast<int>(full);
}

FileReplyEntry ReadFileReplyRecord(const UInt8* bytes, std::size_t size, int index, FSSpec& file) {
    constexpr std::size_t kSpecOffset = 8;
    constexpr std::size_t kSpecEnd = 78;
    // Record index sits at index * kFileReplyRecordSize. A start at or past the end means the
    // record is absent, not damaged.
    const std::size_t start = static_cast<std::size_t>(index) * kFileReplyRecordSize;
    if (bytes == nullptr || start >= size) return FileReplyEntry::Absent;
    // A record cut short by the end of the resource is damaged, even when its
    // file bytes happen to fit: the writer always wrote whole records.
    if (size - start < kFileReplyRecordSize) return FileReplyEntry::Damaged;
    // The FSSpec begins 8 bytes into the record: a big-endian 2-byte vRefNum, a 4-byte parID, then
    // the name as a length byte and up to 63 bytes, ending by offset 78.
    const UInt8* spec = bytes + start + kSpecOffset;
    if (spec[6] > 63) return FileReplyEntry::Damaged;
    static_assert(kSpecEnd - kSpecOffset == 70);
    file.vRefNum = static_cast<SInt16>(endian::LoadBE16(spec));
    file.parID = static_cast<SInt32>(endian::LoadBE32(spec + 2));
    // The name is zeroed first, so the bytes past its length are 0.
    std::memset(file.name, 0, sizeof file.name);
    std::memcpy(file.name, spec + 6, static_cast<std::size_t>(spec[6]) + 1);
    return FileReplyEntry::Good;
}
