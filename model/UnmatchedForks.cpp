/*
 * Compares, row by row, the files a document's data fork names with the alias entries of the
 * settings saved beside it, and reports the rows that no longer match. RowsSavedForTheirFiles
 * gives one flag per row, and ReportUnmatchedForks turns those flags into a two-line alert whose
 * second line fits a 255-byte Pascal string.
 */
#include "model/UnmatchedForks.h"

#include <algorithm>
#include <cstring>

#include "foundation/windows/CError.h"
#include "model/InstFileFormat.h"
#include "platform/carbon/AliasRecord.h"

std::vector<bool> RowsSavedForTheirFiles(const std::vector<UInt8>& aliasResource,
                                         const std::vector<std::string>& rowFileNames) {
    std::vector<bool> matching(rowFileNames.size(), false);
    instfile::AliasWalker walker(aliasResource.data(), aliasResource.size());
    for (std::size_t row = 0; row < rowFileNames.size(); ++row) {
        instfile::AliasEntry entry;
        // Rows beyond the last entry keep false and are reported as unmatched.
        if (walker.Next(entry) != instfile::AliasWalker::kEntry) break;  // the rest was saved for no row
        if (entry.alias == nullptr) {
            matching[row] = rowFileNames[row].empty();
            continue;
        }
        AliasFields fields;
        // A record that does not parse counts as unmatched, as does any difference in the target
        // name.
        matching[row] = ParseAliasRecord(entry.alias, entry.aliasSize, fields) && fields.TargetName() == rowFileNames[row];
    }
    return matching;
}

void ReportUnmatchedForks(ConstStr255Param fileName, const std::vector<bool>& rowsSavedForTheirFiles) {
    constexpr std::size_t kMaxText = 255;
    const std::string opening = "Rows opened with default settings, as the file now names other files for them: ";
    constexpr std::size_t kRoomForTheRest = 24;  // " and 1508 more."
    std::string rows;
    std::size_t unmatched = 0, listed = 0;
    for (std::size_t row = 0; row < rowsSavedForTheirFiles.size(); ++row) {
        if (rowsSavedForTheirFiles[row]) continue;
        ++unmatched;
        const std::string number = (rows.empty() ? "" : ", ") + std::to_string(row + 1);
        // Row numbers are 1-based and added while the opening, the list and room for the closing
        // count fit in 255 bytes; a row left out is still counted and shows up in "and N more".
        // Numbers only grow longer, so once one is left out all later ones are too. Flags {true,
        // false, true, false} give the list "2, 4".
        if (opening.size() + rows.size() + number.size() + kRoomForTheRest > kMaxText) continue;
        rows += number;
        ++listed;
    }
    std::string detail = "Every row still matches the settings saved beside it.";
    if (unmatched > 0) {
        detail = opening + rows;
        if (listed < unmatched) detail += " and " + std::to_string(unmatched - listed) + " more";
        detail += ".";
    }
    Str255 detailText{};
    // Text past 255 bytes is cut off.
    detailText[0] = static_cast<UInt8>(std::min(detail.size(), kMaxText));
    std::memcpy(detailText + 1, detail.data(), detailText[0]);
    // The file by name, then its rows: two lines of one alert.
    StHeldErrors oneAlert(StHeldErrors::Shown::Together);
    CError::DoError("This file was changed by another program after Dorvu saved it; the settings saved beside it (the \"._\" file) are from that save:"_p,
                    fileName);
    CError::DoError(detailText);
}
