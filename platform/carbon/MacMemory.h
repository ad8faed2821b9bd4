// Memory Manager: relocatable blocks (handles) with a stable master pointer,
// and non-relocatable blocks (pointers). Failures are returned through
// MemError(), never thrown. The data of a locked handle never moves.
#pragma once

#include <limits>

#include "MacTypes.h"

// The most bytes a handle holds: its size is a Size.
constexpr UInt64 kLargestHandle = static_cast<UInt64>(std::numeric_limits<Size>::max());

Handle NewHandle(Size byteCount);          // contents uninitialised-but-zeroed here
Handle NewHandleClear(Size byteCount);
// Our own: a handle whose contents are left as they are, for a block that
// its caller fills whole at once. The pages of a large one are backed in one
// go as it is made (by the thread that makes it), not one fault at a time.
Handle NewHandleToFill(Size byteCount);
void DisposeHandle(Handle h);              // null is ignored
Size GetHandleSize(Handle h);              // 0 for null (MemError nilHandleErr)
void SetHandleSize(Handle h, Size newSize);  // fails with memLockedErr when locked and growing
void HLock(Handle h);
void HLockHi(Handle h);
void HUnlock(Handle h);
void MoveHHi(Handle h);
SInt8 HGetState(Handle h);
void HSetState(Handle h, SInt8 flags);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, SInt32 size);
OSErr PtrAndHand(const void* ptr, Handle h, SInt32 size);   // appends size bytes
OSErr HandAndHand(Handle a, Handle b);                      // appends a's bytes to b
OSErr HandToHand(Handle* h);                                // replaces *h by a copy

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);

void BlockMoveData(const void* src, void* dst, Size byteCount);  // overlapping is fine
void BlockMove(const void* src, void* dst, Size byteCount);
OSErr MemError();  // result of the calling thread's last Memory Manager call
