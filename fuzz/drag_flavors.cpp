// LIBS: dorvu_powerplant dorvu_carbon
// Dropped items as they reach a drop area: the 'hfs ' flavor decoder and the
// flavor calls (sizes, offsets) over arbitrary bytes, and stream reads over them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/powerplant/LDragAndDrop.h"
#include "platform/powerplant/LStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HFSFlavor flavor;
    DecodeHFSFlavor(data, size, &flavor);

    OpaqueDragRef drag;
    drag.items.push_back({{{flavorTypeHFS, std::vector<UInt8>(data, data + size)}}});
    GetHFSFlavor(&drag, 1, &flavor);
    UInt8 buffer[96];
    const UInt32 offset = size > 0 ? data[0] : 0;
    Size want = size > 1 ? data[1] % (sizeof buffer + 1) : 0;  // the caller's buffer size
    GetFlavorData(&drag, 1, flavorTypeHFS, buffer, &want, offset % 100);
    GetFlavorData(&drag, 2, flavorTypeHFS, buffer, &want, 0);

    Handle h = nullptr;
    if (PtrToHand(data, &h, static_cast<SInt32>(size)) != noErr) return 0;
    LHandleStream stream(h);
    try {
        Str255 text;
        SInt32 number = 0;
        Rect r;
        while (!stream.AtEnd()) {
            stream.ReadPString(text);
            stream >> number >> r;
        }
    } catch (const LException&) {
        // Short data is refused with the framework's exception.
    }
    return 0;
}
