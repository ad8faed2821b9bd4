// Help > Dorvu Manual: the manual that ships beside the program ("Dorvu
// Manual.pdf" in the folder of the running binary), opened with the
// desktop's opener, xdg-open, run with an argument vector (no shell sees the
// path). The opener runs on by itself; how it ended is told on the main
// thread's next idle pass.
#pragma once

#include <string>

// Where the manual belongs: beside the running program.
std::string ManualPath();
// Starts the opener on the manual; a manual or an opener that is not there is
// said at once.
void OpenManual();
// Says, once, that the opener started last could not show the manual (it
// ended with a failure: no program for PDF files, say). Main thread.
void ReportManualOpenerFailure();
