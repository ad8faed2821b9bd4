// Drops onto a pane: files from a file manager arrive as items with an
// 'hfs ' flavor (file type, creator, Finder flags and the file's spec). A
// drop area asks each item ItemIsAcceptable and, when every item is,
// receives them one by one through ReceiveDragItem.
#pragma once

#include <vector>

#include "platform/carbon/Files.h"
#include "platform/powerplant/Host.h"

class LPane;
class LWindow;

using DragReference = struct OpaqueDragRef*;
using ItemReference = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;

enum : OSType { flavorTypeHFS = 0x68667320 };  // 'hfs '
enum : OSErr { badDragRefErr = -1850, badDragItemErr = -1851, badDragFlavorErr = -1852 };

// The 'hfs ' flavor: 80 bytes, written field by field (big-endian).
struct HFSFlavor {
    OSType fileType = 0;
    OSType fileCreator = 0;
    UInt16 fdFlags = 0;
    FSSpec fileSpec;
};
constexpr SInt32 kHFSFlavorSize = 80;
std::vector<UInt8> EncodeHFSFlavor(const HFSFlavor& flavor);
bool DecodeHFSFlavor(const UInt8* bytes, std::size_t size, HFSFlavor* flavor);
// The flavor for a file on disk (its type and creator from the File Manager).
bool MakeHFSFlavorForPath(const std::string& posixPath, HFSFlavor* flavor);

// The drag being received: items (reference = 1-based index) and their flavors.
struct OpaqueDragRef {
    std::vector<PP::HostWindowClient::DropItem> items;
    Point mouseGlobal;
};

OSErr CountDragItems(DragReference drag, UInt16* count);
OSErr GetDragItemReferenceNumber(DragReference drag, UInt16 index, ItemReference* item);
OSErr GetFlavorFlags(DragReference drag, ItemReference item, FlavorType type, FlavorFlags* flags);
OSErr GetFlavorDataSize(DragReference drag, ItemReference item, FlavorType type, Size* size);
// Copies up to *size bytes from offset; *size becomes what was copied.
OSErr GetFlavorData(DragReference drag, ItemReference item, FlavorType type, void* data, Size* size, UInt32 offset);
OSErr GetHFSFlavor(DragReference drag, ItemReference item, HFSFlavor* flavor);

class LDragAndDrop {
public:
    LDragAndDrop(LWindow* window, LPane* pane);
    LDragAndDrop(const LDragAndDrop&) = delete;
    LDragAndDrop& operator=(const LDragAndDrop&) = delete;
    virtual ~LDragAndDrop();

    // Offers a drop to the drop areas of a window (the host's drops and tests
    // come here); true when one took it.
    static bool DeliverExternalDrop(LWindow* window, const std::vector<PP::HostWindowClient::DropItem>& items,
                                    Point portWhere);

    virtual bool DragIsAcceptable(DragReference drag);  // every item acceptable
    virtual bool ItemIsAcceptable(DragReference drag, ItemReference item);
    virtual void ReceiveDrag(DragReference drag);  // each item to ReceiveDragItem
    virtual void ReceiveDragItem(DragReference drag, ItemReference item, FlavorFlags flags, Rect& itemBounds);
    virtual bool PointInDropArea(Point portWhere);

    LWindow* GetDropWindow() const { return mWindow; }
    LPane* GetDropPane() const { return mPane; }

private:
    LWindow* mWindow;
    LPane* mPane;
};
