// Saying why a write failed. A full disk (or a file grown past what it may
// hold) is said in those words, whichever step of a save met it; any other
// failure keeps the step's own message. Inside an alert group (a save) the
// same words from several steps show once.
#pragma once

#include "platform/carbon/MacTypes.h"

// The step's message alone, or the full disk.
void ReportWriteFailure(ConstStr255Param failure, OSErr cause);
// The step's message with its code, or the full disk.
void ReportWriteFailure(ConstStr255Param failure, OSErr cause, SInt32 code);
