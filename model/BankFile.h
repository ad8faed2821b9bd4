// Reading and writing a bank's contents on its open forks: the data fork
// (row count, per row the instrument's file name and MIDI channel, the
// pitch-bend range) and the resources of its resource fork (the full row
// count, 'FALS' aliases or older 'FRPY' records, one byte per row for output,
// level, pan, transpose, patch and bank). Every failure is shown here, with
// the bank's own messages.
#pragma once

#include <vector>

#include "model/BankFormat.h"
#include "platform/carbon/Aliases.h"

struct BankContents {
    int rowCount = kBankNewRows;
    SInt32 bendRange = 2;
    BankRow rows[kBankMaxRows];
};

// Looks for an instrument whose alias no longer resolves; an empty name when
// nothing was found (the document base's moved-file search).
using FindMovedFile = void (*)(AliasHandle alias, FSSpec& found);

namespace bankfile {

// The data fork, from its start. The row count is the count byte, or the full
// count resource of resRefNum (-1: no resource fork) when it agrees with it.
// Each row's file lies in the bank's own folder. False (shown) on a failed read.
Boolean ReadDataFork(SInt16 dataRefNum, SInt16 resRefNum, const FSSpec& bankSpec, BankContents& bank);

// The rows the resources are taken for: every row (empty), or those marked
// true (a bank whose data fork another program replaced, UnmatchedForks.h);
// the others keep the data fork's file and get their defaults.
using RowsToRead = std::vector<bool>;

// Resolves the 'FALS' entries relative to bankSpec; an alias that does not
// resolve goes to findMoved and sets *moved. False when there is no 'FALS'.
Boolean ReadFileAlias(SInt16 resRefNum, const FSSpec& bankSpec, FindMovedFile findMoved,
                      BankContents& bank, Boolean* moved, const RowsToRead& rows = {});
// The older 'FRPY' records, taken as stored.
void ReadFileReply(SInt16 resRefNum, BankContents& bank);
// Default, read and repair of one per-row attribute resource.
void ReadRowAttribute(SInt16 resRefNum, BankAttr attr, BankContents& bank, const RowsToRead& rows = {});
// Everything of the resource fork, in the reading order of an open or revert.
void ReadResources(SInt16 resRefNum, const FSSpec& bankSpec, FindMovedFile findMoved,
                   BankContents& bank, Boolean* moved, const RowsToRead& rows = {});

// Writes the data fork from its start (the fork is not shortened).
Boolean WriteDataFork(SInt16 dataRefNum, const BankContents& bank);
// Writes every resource of the bank; false when any of them failed (shown).
Boolean WriteResources(SInt16 resRefNum, const FSSpec& bankSpec, const BankContents& bank);

}  // namespace bankfile
