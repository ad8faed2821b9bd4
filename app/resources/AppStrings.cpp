#include "app/resources/AppStrings.h"

#include "foundation/utilities/BundleHelpers.h"
#include "platform/carbon/Resources.h"
#include "platform/corefoundation/CFBundle.h"

namespace {

// 'STR#' 1000, the names of new documents: 1 the first untitled name, 2 the
// base of the numbered ones ("untitled 2", ...). A count, then Pascal strings.
const unsigned char kUntitledNames[] = {0, 2, 8, 'u', 'n', 't', 'i', 't', 'l', 'e', 'd',
                                        9, 'u', 'n', 't', 'i', 't', 'l', 'e', 'd', ' '};

const BuiltInResource kAppResources[] = {
    {FourCC("STR#"), 1000, "Untitled Names", kUntitledNames, static_cast<SInt32>(sizeof(kUntitledNames))},
};

}  // namespace

void RegisterAppResources() {
    static const bool registered = [] {
        RegisterBuiltInResources(kAppResources, sizeof(kAppResources) / sizeof(kAppResources[0]));
        // The application is the main bundle: the About box shows its version.
        // Its resources are registered above, not through the bundle's map.
        CFBundleRegister({kDorvuAppBundleID, kDorvuBundleVersion, nullptr, 0, true});
        return true;
    }();
    (void)registered;
}
