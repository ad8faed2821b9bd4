// LIBS: dorvu_windows
// A stored window position ('WDAT', 8 bytes in either byte order) against any
// size limits: the answer is always one of the record's two readings, and the
// little-endian one whenever that one fits the limits.
#include <cstdint>
#include <cstdlib>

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
    if (size < 16) return 0;
    const Rect limits = RectAt(data + 8, &endian::LoadBE16);
    const Rect decoded = CStdWindow::DecodePosition(data, limits);
    const Rect little = RectAt(data, &endian::LoadLE16);
    if (!Same(decoded, little) && !Same(decoded, RectAt(data, &endian::LoadBE16))) std::abort();
    const long width = long(little.right) - little.left, height = long(little.bottom) - little.top;
    const bool littleFits = width > 0 && height > 0 && width >= limits.left && width <= limits.right &&
                            height >= limits.top && height <= limits.bottom;
    if (littleFits && !Same(decoded, little)) std::abort();
    return 0;
}
