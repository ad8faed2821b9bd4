// The parts of the bank file that are plain bytes: the per-row attribute
// resources with their defaults and repairs, the resource that holds the full
// row count, and the two forms of the rows' file locations ('FALS' entries,
// older 'FRPY' records). DRBank reads and writes the file with them.
#pragma once

#include <cstddef>

#include "model/BankRow.h"

constexpr OSType kBankFileType = FourCC("DRBN");
constexpr OSType kDorvuCreator = FourCC("Drvu");
constexpr ResID kBankResID = 128;

// --- Per-row attributes: one byte per row in a resource of their own ---
enum class BankAttr { Output, Level, Pan, Transpose, Patch, Bank };
constexpr BankAttr kBankAttrs[] = {BankAttr::Output, BankAttr::Level, BankAttr::Pan,
                                   BankAttr::Transpose, BankAttr::Patch, BankAttr::Bank};

struct BankAttrResource {
    ResType type;
    ResID id;
    const unsigned char* name;  // Pascal string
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
// The file of record `index`, or false when the bytes do not hold a whole
// record or its name is longer than 63 bytes (a damaged entry).
enum class FileReplyEntry { Absent, Good, Damaged };
FileReplyEntry ReadFileReplyRecord(const UInt8* bytes, std::size_t size, int index, FSSpec& file);

// --- 'FALS': per row a name-length byte and, when it is 1..127, an alias ---
constexpr ResType kFileAliasType = FourCC("FALS");
struct FileAliasEntry {
    enum Kind { End, NoAlias, Alias, Damaged } kind = End;
    std::size_t aliasOffset = 0;  // Alias: where the record starts
    std::size_t aliasSize = 0;
};
// The entry at *pos; advances *pos past it. A damaged entry (an alias that
// does not fit the bytes, or a name longer than 63 bytes) advances past its
// alias when the alias's own size can be trusted, else to the end.
FileAliasEntry NextFileAliasEntry(const UInt8* bytes, std::size_t size, std::size_t* pos);
