/*
 * Shows why a file cannot be opened. ReportIfUnreadable looks for troubles first and shows nothing
 * when there are none; otherwise the heading with the file's name, then the troubles in words, go
 * out as one alert.
 */
#include "foundation/windows/UnreadableFiles.h"

#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"

void ReportUnreadableFile(ConstStr255Param heading, const FSSpec& spec, const FileTroubles& troubles) {
    const TroubleWords words = WordsFor(spec, troubles);
    Str255 what, advice;
    CToPascalStr(words.what.c_str(), what);
    CToPascalStr(words.advice.c_str(), advice);
    // Held across both DoError calls so that they show together in one alert.
    StHeldErrors oneAlert(StHeldErrors::Shown::Together);
    CError::DoError(heading, spec.name);
    CError::DoError(what, advice);
}

bool ReportIfUnreadable(ConstStr255Param heading, const FSSpec& spec) {
    const FileTroubles troubles = TroublesOf(spec);
    if (!troubles.Any()) return false;
    ReportUnreadableFile(heading, spec, troubles);
    return true;
}
