// What the framework reports about the system it runs on. This system stands
// in for the desktop system the program was written for, version 10.4.
#pragma once

#include "platform/carbon/MacTypes.h"

namespace UEnvironment {
void InitEnvironment();     // idempotent
SInt32 GetOSVersion();      // BCD: 0x1040
bool HasGestaltAttribute(OSType selector, UInt32 bit);
}  // namespace UEnvironment
