#include "platform/corefoundation/CFBundle.h"
#include "plugins/vst/resources/EditorBitmaps.h"

CFStringRef RegisterDorvuVSTBundle() {
    static const bool registered = [] {
        std::size_t count = 0;
        const BuiltInResource* bitmaps = EditorBitmaps(&count);
        // 'vers' layout: 3.7.3 final.
        CFBundleRegister({kDorvuVSTBundleID, 0x03738000, bitmaps, count, false});
        return true;
    }();
    (void)registered;
    return CFStringMakeConstantString(kDorvuVSTBundleID);
}
