// LIBS: dorvu_carbon
// Sidecar bytes from disk: AppleDouble headers, entries and bare resource forks.
#include <cstddef>
#include <cstdint>

#include "platform/carbon/AppleDouble.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AppleDoubleContents contents;
    if (ParseAppleDouble(data, size, contents)) {
        // Whatever parses must build back into a sidecar that parses the same.
        std::vector<UInt8> rebuilt = BuildAppleDouble(contents);
        AppleDoubleContents again;
        if (!ParseAppleDouble(rebuilt.data(), rebuilt.size(), again) ||
            again.resourceFork != contents.resourceFork ||
            (contents.hasFinderInfo && (again.finderInfo.fdType != contents.finderInfo.fdType ||
                                        again.finderInfo.fdCreator != contents.finderInfo.fdCreator))) {
            __builtin_trap();
        }
    }
    return 0;
}
