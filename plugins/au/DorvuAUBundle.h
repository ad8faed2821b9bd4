// The Audio Unit's bundle: its identifier, version and in-binary resources
// (the component's description and name), registered once per process.
#pragma once

#include "platform/ausdk/AUTypes.h"
#include "platform/corefoundation/CFString.h"

inline constexpr const char* kDorvuAUBundleID = "org.dorvu.DorvuAU";
inline constexpr const char* kDorvuAUName = "Dorvu: Dorvu AU";

// The unit's component description.
AudioComponentDescription DorvuAUDescription();
// Registers the bundle (once) and returns its identifier.
CFStringRef RegisterDorvuAUBundle();
