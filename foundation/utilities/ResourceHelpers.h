// Small helpers for one resource of an open resource fork (refNum; -1 means
// no file). Each makes refNum the current resource file for the call and
// restores the previous one on every path.
#pragma once

#include "platform/carbon/MacTypes.h"

// Writes size bytes as type/id: an existing resource keeps its name and is
// resized, else a new one is added under name; written to disk at once.
// 0 written; 7 refNum -1 or data null; 1 no memory; the Resource Manager's
// error when adding fails; 3 resizing, 4 copying, 5 marking, 6 writing failed.
SInt16 AddResourceToFile(ResType type, ResID id, ConstStr255Param name, const void* data, SInt32 size,
                         SInt16 refNum);
// The Memory, Resource or File Manager's error behind the last failure of
// AddResourceToFile on this thread (dskFulErr when the disk was full); noErr
// after a success.
OSErr LastResourceWriteCause();
// Copies at most maxSize bytes; *sizeRead (when given) is 0, then the count.
// 0 read; 1 no such resource; 2 refNum -1.
SInt16 ReadResourceFromFile(ResType type, ResID id, void* dest, SInt32 maxSize, SInt16 refNum,
                            SInt32* sizeRead = nullptr);
// The resource detached from its file (the caller owns it), or null.
Handle ReadHandleFromFile(ResType type, ResID id, SInt16 refNum);
// A new block holding a copy (the caller frees it with DisposePtr).
// 0 read; 1 no such resource; 2 refNum -1; 3 no memory (*ptr null).
SInt16 ReadResourceToPtr(ResType type, ResID id, Ptr* ptr, SInt16 refNum);
