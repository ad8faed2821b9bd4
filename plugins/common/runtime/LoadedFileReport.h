// What a host user is told of the settings' file after a load: the editor's
// text, and a line on the host's console when the user could not be asked
// for a file that is missing.
#pragma once

#include "platform/carbon/MacTypes.h"
#include "plugins/common/DorvuVSTProgram.h"

// `shown` becomes what the editor shows of the program's file: its name, or
// "Missing: " and the name of the file that the load, or the settings before
// it, did not find (a sample, a bank's instrument, the file itself). When
// something is missing and the user could not be asked for it (no dialog
// could follow), one line on the host's console (standard error) names it,
// as the plug-in called pluginName, and says what to do. Empties
// DRDoc::fLastMissing.
void ReportLoadedFile(Str255 shown, const DorvuVSTProgram& program, bool userCouldBeAsked, const char* pluginName);
