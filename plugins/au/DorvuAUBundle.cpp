/*
 * Describes the unit as a music-device component and registers its bundle, with a component
 * resource and a name resource built into the binary, on the first request. Both the unit's
 * constructor and the view's GetBundleID go through RegisterDorvuAUBundle.
 */
#include "plugins/au/DorvuAUBundle.h"

#include "foundation/utilities/BundleHelpers.h"
#include "platform/carbon/Resources.h"
#include "platform/corefoundation/CFBundle.h"
#include "plugins/au/DorvuAU.h"

namespace {

// 'thng' 128: the component's type, subtype and manufacturer, big-endian, as a
// component resource begins; 'STR ' 128: its name as a Pascal string.
constexpr unsigned char kComponentBytes[] = {'a', 'u', 'm', 'u', 'D', 'r', 'v', 'u', 'D', 'r', 'v', 'u'};
constexpr unsigned char kNameBytes[] = "\x0F" "Dorvu: Dorvu AU";

// sizeof counts the name literal's closing zero, which the entry drops with -1.
const BuiltInResource kResources[] = {
    {FourCC("thng"), 128, "Dorvu AU", kComponentBytes, sizeof kComponentBytes},
    {FourCC("STR "), 128, "Component name", kNameBytes, sizeof kNameBytes - 1},
};

}  // namespace

AudioComponentDescription DorvuAUDescription() {
    return {kAudioUnitType_MusicDevice, kDorvuAUSubtype, kDorvuAUManufacturer, 0, 0};
}

CFStringRef RegisterDorvuAUBundle() {
    // C++ runs a function-local static's initialiser exactly once, even when threads race, so only
    // the first call registers and later calls just return the identifier.
    static const bool registered = [] {
        CFBundleRegister({kDorvuAUBundleID, kDorvuBundleVersion, kResources, sizeof kResources / sizeof kResources[0], false});
        return true;
    }();
    (void)registered;
    return CFStringMakeConstantString(kDorvuAUBundleID);
}
