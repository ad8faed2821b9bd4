// Opening a document whose data fork another program replaced after Dorvu
// saved it (a backup copied over it, the sidecar left from the newer save):
// the data fork is taken as it is, and the settings saved beside it only for
// the rows they were saved for.
#pragma once

#include <string>
#include <vector>

#include "platform/carbon/MacTypes.h"

// Per row of the data fork (the names of the rows' files, empty for a row
// without one): true when the sidecar's row of the same number was saved for
// the same file, that is when its entry in the rows' alias resource
// (aliasResource, the 'FALS' bytes) names that file, or is empty for a row
// without one.
std::vector<bool> RowsSavedForTheirFiles(const std::vector<UInt8>& aliasResource,
                                         const std::vector<std::string>& rowFileNames);

// Tells the user that fileName was changed by another program, and which
// rows were opened without the settings saved beside it.
void ReportUnmatchedForks(ConstStr255Param fileName, const std::vector<bool>& rowsSavedForTheirFiles);
