// LIBS: dorvu_host_fltk dorvu_powerplant
// The URI list another program hands over when files are dropped: any bytes
// give items whose 'hfs ' flavor decodes, or no items, never a bad read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/host/fltk/FltkDrop.h"
#include "platform/powerplant/LDragAndDrop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string list(reinterpret_cast<const char*>(data), size);
    for (const auto& item : fltkhost::DropItemsFromUriList(list)) {
        HFSFlavor flavor;
        if (item.flavors.size() != 1 ||
            !DecodeHFSFlavor(item.flavors[0].data.data(), item.flavors[0].data.size(), &flavor))
            std::abort();
    }
    const std::string path = fltkhost::PathFromUri(list);
    if (!path.empty() && path[0] != '/') std::abort();
    return 0;
}
