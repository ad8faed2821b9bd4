// The rows' files of banks and instruments as their 'FALS' resources keep
// them: one entry per row, each an alias record of the row's file. A row
// keeps the record it was read with, so that a save that cannot make an
// alias of the row's file writes that record again and the row keeps its
// file; the rest of the document saves as usual.
#pragma once

#include <vector>

#include "model/InstFileFormat.h"
#include "platform/carbon/Aliases.h"
#include "platform/carbon/Files.h"

// The alias record a row's file was read with; empty when none.
using FileReference = std::vector<UInt8>;

// Sets a row's file; another file than before forgets the record it was read with.
void SetRowFile(FSSpec& file, FileReference& reference, const FSSpec& to);

// Reading: the row's file from an entry's record when the record resolves,
// which the row then keeps as its reference; false (nothing changed) when
// it does not, and the reader looks for the file.
bool TakeResolvedAlias(AliasResolver& resolver, const instfile::AliasEntry& entry, FSSpec& file,
                       FileReference& reference);

// Writing: appends the entry of a row whose file is file: an alias made
// relative to the document (docSpec) when both are on one volume, else
// absolute, or, when no alias can be made, the record the row was read with.
// False when neither is there: the entry is then empty (readers fall back
// to the data fork's name in the document's folder) and the caller says so.
bool AppendAliasEntry(std::vector<UInt8>& out, const FSSpec& docSpec, const FSSpec& file,
                      const FileReference& readWith);
