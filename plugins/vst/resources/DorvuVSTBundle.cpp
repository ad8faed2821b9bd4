/*
 * Registers the plug-in's bundle once per process, together with the editor's built-in bitmaps,
 * and returns the bundle's identifier as a constant string on every call.
 */
#include "foundation/utilities/BundleHelpers.h"
#include "platform/corefoundation/CFBundle.h"
#include "plugins/vst/resources/EditorBitmaps.h"

CFStringRef RegisterDorvuVSTBundle() {
    static const bool registered = [] {
        std::size_t count = 0;
        const BuiltInResource* bitmaps = EditorBitmaps(&count);
        CFBundleRegister({kDorvuVSTBundleID, kDorvuBundleVersion, bitmaps, count, false});
        return true;
    }();
    (void)registered;
    return CFStringMakeConstantString(kDorvuVSTBundleID);
}
