/*
 * Reads and writes whole resources of an open resource file as raw bytes. GetResourceBytes copies
 * at most maxBytes into a vector and disposes the handle. PutResourceBytes hands a buffer to the
 * resource writer. PutResourceBytesOrReport adds a report to the user when that write fails.
 */
#include "model/ResourceBytes.h"

#include <cstring>

#include "foundation/utilities/ResourceHelpers.h"
#include "foundation/windows/CError.h"
#include "foundation/windows/WriteFailures.h"
#include "platform/carbon/MacMemory.h"

bool GetResourceBytes(SInt16 refNum, ResType type, ResID id, std::size_t maxBytes,
                      std::vector<UInt8>& bytes) {
    // Cleared first so that bytes is empty on the not-found return.
    bytes.clear();
    Handle resource = ReadHandleFromFile(type, id, refNum);
    if (resource == nullptr) return false;
    const Size size = GetHandleSize(resource);
    // A negative handle size counts as empty. A 300-byte resource with maxBytes 256 yields 256
    // bytes.
    const std::size_t count = size > 0 ? static_cast<std::size_t>(size) : 0;
    bytes.resize(count < maxBytes ? count : maxBytes);
    if (!bytes.empty()) std::memcpy(bytes.data(), *resource, bytes.size());
    DisposeHandle(resource);
    return true;
}

SInt16 PutResourceBytes(SInt16 refNum, ResType type, ResID id, ConstStr255Param name,
                        const void* bytes, std::size_t size) {
    static const UInt8 kNothing = 0;  // an empty resource still needs a data pointer
    return AddResourceToFile(type, id, name, size > 0 ? bytes : &kNothing, static_cast<SInt32>(size),
                             refNum);
}

bool PutResourceBytesOrReport(SInt16 refNum, ResType type, ResID id, ConstStr255Param name,
                              const void* bytes, std::size_t size, ConstStr255Param failure) {
    const SInt16 err = PutResourceBytes(refNum, type, id, name, bytes, size);
    // The cause is read straight after the failed write, before anything else runs.
    if (err != noErr) ReportWriteFailure(failure, LastResourceWriteCause(), err);
    return err == noErr;
}
