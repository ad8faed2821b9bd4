// The parts of the bank file that are plain bytes: the per-row attribute
// resources with their defaults and repairs, the resource that holds the full
// row count, and the older form of the rows' file locations ('FRPY' records;
// the 'FALS' entries are walked as the instrument file's are). DRBank reads
// and writes the file with them.
#pragma once

#include <cstddef>

#include "model/BankRow.h"

constexpr OSType kBankFileType = FourCC("DRBN");
constexpr ResID kBankResID = 128;

// --- Per-row attributes: one byte per row in a resource of their own ---
enum class BankAttr { Output, Level, Pan, Transpose, Patch, Bank };
constexpr BankAttr kBankAttrs[] = {BankAttr::Output, BankAttr::Level, BankAttr::Pan,
                                   BankAttr::Transpose, BankAttr::Patch, BankAttr::Bank};

struct BankAttrResource {
    ResType type;
    ResID id;
    const unsigned char* name;        // Pascal string
    const unsigned char* writeError;  // shown with the writer's code when writing fails
};
BankAttrResource BankAttrResourceOf(BankAttr attr);

// What a reader sets before reading (row index from 0; hasFile: the row's
// file name is not empty), and what it makes of a value read.
UInt8 BankAttrDefault(BankAttr attr, int row, bool hasFile);
UInt8 BankAttrRepair(BankAttr attr, UInt8 stored);
UInt8 GetBankAttr(const BankRow& row, BankAttr attr);
void SetBankAttr(BankRow& row, BankAttr attr, UInt8 value);

// --- Row count ---
// The data fork keeps the count as one byte (a bank of 256 rows stores 0), so
// the full count is also kept as a 4-byte big-endian resource. It counts only
// when it agrees with the byte: a build that does not know it may have saved
// the bank again since, leaving a stale resource behind.
constexpr ResType kBankCountType = FourCC("NINS");
int BankRowCountFrom(UInt8 countByte, const UInt8* resource, std::size_t resourceSize);

// --- 'FRPY': consecutive 92-byte records; bytes 8..77 are the row's file ---
constexpr ResType kFileReplyType = FourCC("FRPY");
constexpr std::size_t kFileReplyRecordSize = 92;
// Absent: no record starts at `index`. Damaged: the record is cut short by the
// end of the bytes or its name is longer than 63 bytes. Good: file is set.
enum class FileReplyEntry { Absent, Good, Damaged };
FileReplyEntry ReadFileReplyRecord(const UInt8* bytes, std::size_t size, int index, FSSpec& file);
