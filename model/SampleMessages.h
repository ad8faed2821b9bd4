// What a sample load tells the user, shared by the readers and by the load
// that waits for the frames the store's helpers read.
#pragma once

#include "platform/carbon/MacTypes.h"

// No memory for a sample's data.
ConstStr255Param SampleOutOfMemoryText();
