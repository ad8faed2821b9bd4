/*
 * Reports fixed facts about the system and tests single bits of a Gestalt response.
 */
#include "platform/powerplant/UEnvironment.h"

#include "platform/carbon/TextUtils.h"

namespace {
bool gInitialized = false;
}

void UEnvironment::InitEnvironment() { gInitialized = true; }

SInt32 UEnvironment::GetOSVersion() { return 0x1040; }

bool UEnvironment::HasGestaltAttribute(OSType selector, UInt32 bit) {
    SInt32 response = 0;
    // A bit number of 32 or more, or a failed Gestalt call, gives false.
    return bit < 32 && Gestalt(selector, &response) == noErr && (static_cast<UInt32>(response) >> bit) & 1;
}
