/*
 * Maps drags onto a host's drop items and routes drops to registered drop areas. A drag is an
 * OpaqueDragRef whose items are addressed by 1-based reference; the free functions look up items
 * and flavors through ItemOf and FlavorOf and report drag errors for bad references. Every
 * LDragAndDrop adds itself to one shared list when built and leaves it when destroyed.
 * DeliverExternalDrop walks that list, and the first area on the given window whose pane holds the
 * point decides acceptance and receives every item.
 */
#include "platform/powerplant/LDragAndDrop.h"

#include <algorithm>
#include <cstring>

#include "platform/carbon/Endian.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDeferred.h"

namespace {

// A function-local static, so the list exists before the first area registers.
std::vector<LDragAndDrop*>& DropAreas() {
    static std::vector<LDragAndDrop*> areas;
    return areas;
}

// Item references are indices from 1, so 0 and anything past the count give null; item 3 of a
// two-item drag is rejected.
const PP::HostWindowClient::DropItem* ItemOf(DragReference drag, ItemReference item) {
    if (drag == nullptr || item == 0 || item > drag->items.size()) return nullptr;
    return &drag->items[item - 1];
}

// Returns the first flavor of the requested type; an item with no such flavor gives null.
const PP::HostWindowClient::DropItem::Flavor* FlavorOf(DragReference drag, ItemReference item, FlavorType type) {
    const auto* it = ItemOf(drag, item);
    if (it == nullptr) return nullptr;
    for (const auto& f : it->flavors)
        if (f.type == type) return &f;
    return nullptr;
}

}  // namespace

// Layout: type at 0, creator at 4, Finder flags at 8, volume at 10, parent directory at 12, and
// the name, length byte first, from 16; numbers are stored big-endian whatever the host order.
std::vector<UInt8> EncodeHFSFlavor(const HFSFlavor& flavor) {
    std::vector<UInt8> bytes(kHFSFlavorSize, 0);
    endian::StoreBE32(&bytes[0], flavor.fileType);
    endian::StoreBE32(&bytes[4], flavor.fileCreator);
    endian::StoreBE16(&bytes[8], flavor.fdFlags);
    endian::StoreBE16(&bytes[10], static_cast<UInt16>(flavor.fileSpec.vRefNum));
    endian::StoreBE32(&bytes[12], static_cast<UInt32>(flavor.fileSpec.parID));
    std::memcpy(&bytes[16], flavor.fileSpec.name, sizeof(flavor.fileSpec.name));
    return bytes;
}

bool DecodeHFSFlavor(const UInt8* bytes, std::size_t size, HFSFlavor* flavor) {
    // Too short or null input is refused before any field of the output is written.
    if (bytes == nullptr || size < static_cast<std::size_t>(kHFSFlavorSize)) return false;
    // Offset 16 holds the name's length byte, so a longer length marks the bytes as not an 'hfs '
    // flavor.
    if (bytes[16] > 63) return false;  // a name of at most 63 bytes
    flavor->fileType = endian::LoadBE32(&bytes[0]);
    flavor->fileCreator = endian::LoadBE32(&bytes[4]);
    flavor->fdFlags = endian::LoadBE16(&bytes[8]);
    flavor->fileSpec.vRefNum = static_cast<SInt16>(endian::LoadBE16(&bytes[10]));
    flavor->fileSpec.parID = static_cast<SInt32>(endian::LoadBE32(&bytes[12]));
    std::memcpy(flavor->fileSpec.name, &bytes[16], sizeof(flavor->fileSpec.name));
    return true;
}

bool MakeHFSFlavorForPath(const std::string& posixPath, HFSFlavor* flavor) {
    FSSpec spec;
    if (FSSpecFromPath(posixPath, &spec) != noErr) return false;
    FInfo info;
    // Type, creator and flags come from the file's Finder info, so a file with no readable info
    // gives false.
    if (FSpGetFInfo(&spec, &info) != noErr) return false;
    flavor->fileType = info.fdType;
    flavor->fileCreator = info.fdCreator;
    flavor->fdFlags = info.fdFlags;
    flavor->fileSpec = spec;
    return true;
}

OSErr CountDragItems(DragReference drag, UInt16* count) {
    if (drag == nullptr) return badDragRefErr;
    *count = static_cast<UInt16>(std::min<std::size_t>(drag->items.size(), 0xFFFF));
    return noErr;
}

OSErr GetDragItemReferenceNumber(DragReference drag, UInt16 index, ItemReference* item) {
    if (drag == nullptr) return badDragRefErr;
    // An item's reference equals its 1-based index, so a valid index is returned unchanged.
    if (index == 0 || index > drag->items.size()) return badDragItemErr;
    *item = index;
    return noErr;
}

OSErr GetFlavorFlags(DragReference drag, ItemReference item, FlavorType type, FlavorFlags* flags) {
    // A bad item is reported before a missing flavor, so callers can tell the two apart.
    if (ItemOf(drag, item) == nullptr) return badDragItemErr;
    if (FlavorOf(drag, item, type) == nullptr) return badDragFlavorErr;
    *flags = 0;
    return noErr;
}

OSErr GetFlavorDataSize(DragReference drag, ItemReference item, FlavorType type, Size* size) {
    if (ItemOf(drag, item) == nullptr) return badDragItemErr;
    const auto* flavor = FlavorOf(drag, item, type);
    if (flavor == nullptr) return badDragFlavorErr;
    *size = static_cast<Size>(flavor->data.size());
    return noErr;
}

OSErr GetFlavorData(DragReference drag, ItemReference item, FlavorType type, void* data, Size* size, UInt32 offset) {
    if (ItemOf(drag, item) == nullptr) return badDragItemErr;
    const auto* flavor = FlavorOf(drag, item, type);
    if (flavor == nullptr) return badDragFlavorErr;
    // With 10 bytes of data, offset 4 and *size 100, available is 6 and 6 bytes are copied; an
    // offset at or past the end copies nothing.
    const std::size_t available = offset < flavor->data.size() ? flavor->data.size() - offset : 0;
    // A zero or negative *size is treated as no room, so nothing is written to data.
    const std::size_t n = std::min<std::size_t>(available, *size > 0 ? static_cast<std::size_t>(*size) : 0);
    if (n > 0) std::memcpy(data, flavor->data.data() + offset, n);
    *size = static_cast<Size>(n);
    return noErr;
}

OSErr GetHFSFlavor(DragReference drag, ItemReference item, HFSFlavor* flavor) {
    if (ItemOf(drag, item) == nullptr) return badDragItemErr;
    const auto* f = FlavorOf(drag, item, flavorTypeHFS);
    // A missing flavor and bytes that fail to decode both give badDragFlavorErr.
    if (f == nullptr || !DecodeHFSFlavor(f->data.data(), f->data.size(), flavor)) return badDragFlavorErr;
    return noErr;
}

// --- LDragAndDrop ---

LDragAndDrop::LDragAndDrop(LWindow* window, LPane* pane) : mWindow(window), mPane(pane) {
    // Registration order decides which overlapping area DeliverExternalDrop offers a drop to
    // first.
    DropAreas().push_back(this);
}

LDragAndDrop::~LDragAndDrop() {
    auto& areas = DropAreas();
    // Unregistering here keeps a destroyed area from ever being offered a drop.
    areas.erase(std::remove(areas.begin(), areas.end(), this), areas.end());
}

bool LDragAndDrop::DeliverExternalDrop(LWindow* window, const std::vector<PP::HostWindowClient::DropItem>& items,
                                       Point portWhere) {
    PP::StDispatchScope scope;
    // The drag's mouse point is global; with no window the port point is used as it stands.
    OpaqueDragRef drag{items, window ? window->PortToGlobal(portWhere) : portWhere};
    // Iterates a copy, so areas created or destroyed while receiving do not disturb the loop.
    const auto areas = DropAreas();
    for (LDragAndDrop* area : areas) {
        if (area->mWindow != window || !area->PointInDropArea(portWhere)) continue;
        // The first area under the point decides alone: a rejection ends the search rather than
        // trying areas behind it.
        if (!area->DragIsAcceptable(&drag)) return false;
        area->ReceiveDrag(&drag);
        return true;
    }
    return false;
}

bool LDragAndDrop::DragIsAcceptable(DragReference drag) {
    UInt16 count = 0;
    CountDragItems(drag, &count);
    for (UInt16 i = 1; i <= count; ++i)
        if (!ItemIsAcceptable(drag, i)) return false;
    // An empty drag is refused, even though the loop finds no unacceptable item.
    return count > 0;
}

// The base area accepts no item, so only subclasses that override this receive drops.
bool LDragAndDrop::ItemIsAcceptable(DragReference, ItemReference) { return false; }

void LDragAndDrop::ReceiveDrag(DragReference drag) {
    UInt16 count = 0;
    CountDragItems(drag, &count);
    for (UInt16 i = 1; i <= count; ++i) {
        Rect itemBounds{};
        // Each item is passed no flavor flags and an empty bounds rectangle.
        ReceiveDragItem(drag, i, 0, itemBounds);
    }
}

void LDragAndDrop::ReceiveDragItem(DragReference, ItemReference, FlavorFlags, Rect&) {}

bool LDragAndDrop::PointInDropArea(Point portWhere) {
    // An area with no pane covers its whole window; otherwise the pane must be visible and contain
    // the point.
    return mPane == nullptr || (mPane->IsVisible() && mPane->Contains(portWhere.h, portWhere.v));
}
