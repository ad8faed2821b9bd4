// Saying why a file cannot be opened: the opening message with the file's
// name, then in the same alert what stands in the way (a named pipe, a device,
// a link to nothing, no permission; of the file or of its resources file
// "._name") and what the user can do.
#pragma once

#include "platform/carbon/FileTrouble.h"
#include "platform/carbon/MacTypes.h"

// Shows heading and the name, then the troubles in words, in one alert.
void ReportUnreadableFile(ConstStr255Param heading, const FSSpec& spec, const FileTroubles& troubles);
// The same when the file or its resources file cannot be read; false (and
// nothing shown) when nothing stands in the way.
bool ReportIfUnreadable(ConstStr255Param heading, const FSSpec& spec);
