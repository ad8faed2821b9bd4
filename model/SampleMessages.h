// What a sample load tells the user, shared by the readers and by the load
// that waits for the frames the store's helpers read.
#pragma once

#include "platform/carbon/Files.h"

// No memory for the data of the sample in file: what happened, to which
// file, and what the user can do about it.
void ReportSampleOutOfMemory(const FSSpec& file);
