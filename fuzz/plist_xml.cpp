// LIBS: dorvu_corefoundation
// Property-list XML from a host's song file: any bytes must parse or be
// refused, and whatever parses must write out and parse back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/corefoundation/CoreFoundation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFDataRef xml = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
    CFStringRef error = nullptr;
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, &error);
    if (plist != nullptr) {
        CFDataRef written = CFPropertyListCreateXMLData(nullptr, plist);
        CFPropertyListRef again = CFPropertyListCreateFromXMLData(nullptr, written, kCFPropertyListImmutable, nullptr);
        if (written == nullptr || again == nullptr || !CFEqual(plist, again)) std::abort();
        CFRelease(again);
        CFRelease(written);
        CFRelease(plist);
    }
    CFRelease(error);
    CFRelease(xml);
    return 0;
}
