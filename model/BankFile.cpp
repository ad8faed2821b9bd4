/*
 * Reads and writes a bank's forks through bankfile's functions. ReadDataFork sets the row count
 * and each row's name and channel first, and ReadResources then overlays aliases or 'FRPY' records
 * and the per-row attributes; every loop is bounded by that row count. Writing is the reverse
 * pair: WriteDataFork stores only the low byte of the count, and WriteResources stores the full
 * count, the alias entries and one byte per row for each attribute. Failures are reported through
 * CError and then returned as false, except where a message marks damage that is cleared and
 * reading goes on.
 */
#include "model/BankFile.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/windows/CError.h"
#include "foundation/windows/WriteFailures.h"
#include "model/DataForkFields.h"
#include "model/FileAliasEntries.h"
#include "model/InstFileFormat.h"
#include "model/ResourceBytes.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

namespace bankfile {
namespace {

// Used when the bend range cannot be read or lies outside 0..kMaxBendRange.
constexpr SInt32 kDefaultBendRange = 2;
constexpr SInt32 kMaxBendRange = 48;
// The largest 'FALS' resource taken: kBankMaxRows times (1 + 65535) bytes.
constexpr std::size_t kMaxAliasResourceBytes = kBankMaxRows * (1 + 65535);

const ConstStr255Param kDamagedLocations = "Some of the file locations were invalid and have been cleared."_p;

// An empty name leaves the row without a file, which BankAttrDefault then treats as no file.
void ClearName(FSSpec& file) { file.name[0] = 0; }

void SetFile(FSSpec& file, const FSSpec& from) {
    file.vRefNum = from.vRefNum;
    file.parID = from.parID;
    std::memcpy(file.name, from.name, sizeof file.name);
}

// The count byte, or -1 on a failed or short read. Without a resource fork (-1) or a 4-byte count
// resource, the byte stands; otherwise BankRowCountFrom decides, so byte 0 with a stored 256 gives
// 256.
int ReadRowCount(SInt16 dataRefNum, SInt16 resRefNum) {
    UInt8 countByte = 0;
    SInt32 count = 1;
    if (FSRead(dataRefNum, &count, &countByte) != noErr || count != 1) return -1;
    std::vector<UInt8> full;
    if (resRefNum == -1 || !GetResourceBytes(resRefNum, kBankCountType, kBankResID, 4, full)) return countByte;
    return BankRowCountFrom(countByte, full.data(), full.size());
}

// The row's file from one resolved or searched-for alias entry; a row whose
// alias resolved keeps the alias as its reference.
void TakeAlias(const instfile::AliasEntry& entry, AliasResolver& resolver, FindMovedFile findMoved, BankRow& row,
               Boolean* moved) {
    // A resolved alias sets the file and its reference, and nothing more is done.
    if (TakeResolvedAlias(resolver, entry, row.file, row.fileReference)) return;
    // findMoved takes an AliasHandle, so the entry's bytes are copied into a new handle, which is
    // disposed afterwards.
    Handle h = NewHandle(static_cast<Size>(entry.aliasSize));
    if (h == nullptr) return;  // no memory: the row keeps the data fork's file
    std::memcpy(*h, entry.alias, entry.aliasSize);
    FSSpec found;
    // The name starts empty, so a null findMoved or a failed search leaves the row without a file.
    found.name[0] = 0;
    if (findMoved != nullptr) findMoved(reinterpret_cast<AliasHandle>(h), found);
    SetFile(row.file, found);
    *moved = true;
    DisposeHandle(h);
}

// An empty list selects every row; rows past the end of a non-empty list are not read.
bool Reads(const RowsToRead& rows, int row) { return rows.empty() || (std::size_t(row) < rows.size() && rows[std::size_t(row)]); }

}  // namespace

Boolean ReadDataFork(SInt16 dataRefNum, SInt16 resRefNum, const FSSpec& bankSpec, BankContents& bank) {
    if (SetFPos(dataRefNum, fsFromStart, 0) != noErr) {
        CError::DoError("Error moving to start of file for read"_p);
        return false;
    }
    const int count = ReadRowCount(dataRefNum, resRefNum);
    if (count < 0) {
        CError::DoError("Error reading number of instruments"_p);
        return false;
    }
    bank.rowCount = count;
    // count never exceeds kBankMaxRows: the byte is at most 255, and BankRowCountFrom refuses a
    // larger stored count.
    for (int r = 0; r < count; ++r) {
        Str255 name;
        SInt32 channel = 0;
        if (!ReadText(dataRefNum, name)) return false;
        // A file name never has more than 63 bytes: longer is a damaged file.
        if (name[0] > 63) {
            CError::DoError("Error reading file"_p);
            return false;
        }
        if (!ReadLong(dataRefNum, &channel)) return false;
        BankRow& row = bank.rows[r];
        row.file.vRefNum = bankSpec.vRefNum;
        row.file.parID = bankSpec.parID;
        // Copies the length byte and that many name bytes.
        std::memcpy(row.file.name, name, static_cast<std::size_t>(name[0]) + 1);
        row.fileReference.clear();  // the resources may give one
        // A channel outside 1..16 is stored as 0.
        row.channel = channel >= 1 && channel <= 16 ? channel : 0;
    }
    SInt32 bend = kDefaultBendRange;
    // A missing bend range is reported but does not fail the read.
    if (!ReadLong(dataRefNum, &bend)) {
        CError::DoError("Error reading pitch bend range - setting to default"_p);
        bend = kDefaultBendRange;
    }
    bank.bendRange = bend >= 0 && bend <= kMaxBendRange ? bend : kDefaultBendRange;
    return true;
}

Boolean ReadFileAlias(SInt16 resRefNum, const FSSpec& bankSpec, FindMovedFile findMoved,
                      BankContents& bank, Boolean* moved, const RowsToRead& rows) {
    std::vector<UInt8> bytes;
    if (!GetResourceBytes(resRefNum, instfile::kAliasType, kBankResID, kMaxAliasResourceBytes, bytes))
        return false;
    instfile::AliasWalker walker(bytes.data(), bytes.size());
    AliasResolver resolver(&bankSpec);
    // The walker advances once per row, so entry r always belongs to row r even when the row is
    // not selected; kEnd leaves every later row with its data fork file.
    for (int r = 0; r < bank.rowCount; ++r) {
        instfile::AliasEntry entry;
        const instfile::AliasWalker::Result result = walker.Next(entry);
        if (result == instfile::AliasWalker::kEnd) break;
        if (result == instfile::AliasWalker::kBad) {
            // Nothing tells where the next entry starts: the rows after keep
            // the data fork's files.
            ClearName(bank.rows[r].file);
            CError::DoError(kDamagedLocations);
            break;
        }
        // An entry without alias bytes keeps the data fork's file.
        if (entry.alias != nullptr && Reads(rows, r)) TakeAlias(entry, resolver, findMoved, bank.rows[r], moved);
    }
    return true;
}

// Records are taken by row index. An absent record ends the loop, and a damaged one clears that
// row's file. The damage message is shown at most once, after the loop.
void ReadFileReply(SInt16 resRefNum, BankContents& bank) {
    std::vector<UInt8> bytes;
    if (!GetResourceBytes(resRefNum, kFileReplyType, kBankResID, kBankMaxRows * kFileReplyRecordSize, bytes))
        return;
    bool damaged = false;
    for (int r = 0; r < bank.rowCount; ++r) {
        FSSpec file;
        const FileReplyEntry entry = ReadFileReplyRecord(bytes.data(), bytes.size(), r, file);
        if (entry == FileReplyEntry::Absent) break;
        if (entry == FileReplyEntry::Good) {
            SetFile(bank.rows[r].file, file);
        } else {
            ClearName(bank.rows[r].file);
            damaged = true;
        }
    }
    if (damaged) CError::DoError(kDamagedLocations);
}

// Every row first gets its default, chosen by whether it has a file. Stored bytes, repaired, then
// replace the defaults for selected rows, and rows past a short resource keep them. This runs
// after the files are read, so the defaults see the final names.
void ReadRowAttribute(SInt16 resRefNum, BankAttr attr, BankContents& bank, const RowsToRead& rows) {
    for (int r = 0; r < bank.rowCount; ++r) {
        BankRow& row = bank.rows[r];
        SetBankAttr(row, attr, BankAttrDefault(attr, r, row.file.name[0] != 0));
    }
    const BankAttrResource res = BankAttrResourceOf(attr);
    std::vector<UInt8> bytes;
    GetResourceBytes(resRefNum, res.type, res.id, kBankMaxRows, bytes);
    const std::size_t rowCount = static_cast<std::size_t>(bank.rowCount);
    for (std::size_t r = 0; r < bytes.size() && r < rowCount; ++r)
        if (Reads(rows, int(r))) SetBankAttr(bank.rows[r], attr, BankAttrRepair(attr, bytes[r]));
}

void ReadResources(SInt16 resRefNum, const FSSpec& bankSpec, FindMovedFile findMoved, BankContents& bank,
                   Boolean* moved, const RowsToRead& rows) {
    // The 'FRPY' records are read only when there is no 'FALS' resource and every row is read.
    if (!ReadFileAlias(resRefNum, bankSpec, findMoved, bank, moved, rows) && rows.empty())
        ReadFileReply(resRefNum, bank);
    for (BankAttr attr : kBankAttrs) ReadRowAttribute(resRefNum, attr, bank, rows);
}

Boolean WriteDataFork(SInt16 dataRefNum, const BankContents& bank) {
    if (SetFPos(dataRefNum, fsFromStart, 0) != noErr) {
        CError::DoError("Error moving to start of file for write"_p);
        return false;
    }
    // 256 rows store 0 here; the full count goes to its own resource.
    const UInt8 countByte = static_cast<UInt8>(bank.rowCount);
    // Passes the byte count to write and receives the count written, so one byte must come back.
    SInt32 count = 1;
    if (const OSErr err = FSWrite(dataRefNum, &count, &countByte); err != noErr || count != 1) {
        ReportWriteFailure("Error writing number of instruments"_p, err);
        return false;
    }
    for (int r = 0; r < bank.rowCount; ++r) {
        if (!WriteText(dataRefNum, bank.rows[r].file.name)) return false;
        if (!WriteLong(dataRefNum, bank.rows[r].channel)) return false;
    }
    if (!WriteLong(dataRefNum, bank.bendRange)) {
        CError::DoError("Error writing pitch bend range"_p);
        return false;
    }
    return true;
}

namespace {

// The 'FALS' entries of every row, built in memory; false (shown) on failure.
// A row whose file cannot be given an alias writes the alias it was read
// with, or else an empty entry (the data fork's name then stands, in the
// bank's folder, as it does for an instrument); the rest of the bank saves.
bool BuildFileAliases(const FSSpec& bankSpec, const BankContents& bank, std::vector<UInt8>& out) {
    // Growing out can throw std::bad_alloc, which aborts the whole build. A row whose entry fails
    // is reported, and the loop goes on.
    try {
        for (int r = 0; r < bank.rowCount; ++r) {
            // Relative to the bank when both are on one volume, so that a bank
            // moved together with its instruments still finds them.
            const BankRow& row = bank.rows[r];
            if (!AppendAliasEntry(out, bankSpec, row.file, row.fileReference))
                CError::DoError("Error creating alias for saving Dorvu bank settings."_p, row.file.name);
        }
    } catch (const std::bad_alloc&) {
        CError::DoError("Error saving Dorvu bank settings. Possibly out of memory."_p);
        return false;
    }
    return true;
}

}  // namespace

Boolean WriteResources(SInt16 resRefNum, const FSSpec& bankSpec, const BankContents& bank) {
    bool ok = true;
    UInt8 fullCount[4];
    // Four big-endian bytes, the size and order ReadRowCount and BankRowCountFrom read back.
    endian::StoreBE32(fullCount, static_cast<UInt32>(bank.rowCount));
    ok &= PutResourceBytesOrReport(resRefNum, kBankCountType, kBankResID, "Num Instruments"_p, fullCount,
                                   sizeof fullCount, "Error writing number of instruments. Error = "_p);

    std::vector<UInt8> aliases;
    if (BuildFileAliases(bankSpec, bank, aliases)) {
        ok &= PutResourceBytesOrReport(resRefNum, instfile::kAliasType, kBankResID, "File Alias"_p,
                                       aliases.data(), aliases.size(),
                                       "Error writing file location data to bank. Error = "_p);
    } else {
        // With no alias bytes built, no 'FALS' is written and the result is false.
        ok = false;
    }

    const std::size_t rows = static_cast<std::size_t>(bank.rowCount);
    bool written = true;
    // Each attribute's write is attempted even after an earlier failure, with ok gathering the
    // results; written holds only the result of the attribute just before.
    for (BankAttr attr : kBankAttrs) {
        // The bank numbers follow the patches only when those were written.
        if (attr == BankAttr::Bank && !written) break;
        // rows never exceeds kBankMaxRows, so the buffer holds a byte for every row.
        UInt8 bytes[kBankMaxRows];
        for (std::size_t r = 0; r < rows; ++r) bytes[r] = GetBankAttr(bank.rows[r], attr);
        const BankAttrResource res = BankAttrResourceOf(attr);
        written =
            PutResourceBytesOrReport(resRefNum, res.type, res.id, res.name, bytes, rows, res.writeError);
        ok &= written;
    }
    return ok;
}

}  // namespace bankfile
