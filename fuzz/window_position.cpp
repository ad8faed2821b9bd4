// LIBS: dorvu_windows
// A stored window position ('WDAT', 8 bytes in either byte order) against any
// set of screens: the answer is always one of the record's two readings.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/windows/CStdWindow.h"
#include "platform/carbon/Endian.h"

namespace {

Rect RectAt(const std::uint8_t* p, UInt16 (*load)(const void*)) {
    return Rect{static_cast<SInt16>(load(p)), static_cast<SInt16>(load(p + 2)), static_cast<SInt16>(load(p + 4)),
                static_cast<SInt16>(load(p + 6))};
}

bool Same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::vector<Rect> screens;
    for (std::size_t at = 8; at + 8 <= size && screens.size() < 8; at += 8)
        screens.push_back(RectAt(data + at, &endian::LoadBE16));
    const Rect decoded = CStdWindow::DecodePosition(data, screens);
    if (!Same(decoded, RectAt(data, &endian::LoadLE16)) && !Same(decoded, RectAt(data, &endian::LoadBE16)))
        std::abort();
    return 0;
}
