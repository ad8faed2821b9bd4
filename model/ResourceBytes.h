// Whole resources of one open resource file as byte vectors, on top of the
// utility library's resource helpers.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/carbon/MacTypes.h"

// The first maxBytes bytes of resource type/id of that file only; false when
// the file has no such resource (bytes is then empty).
bool GetResourceBytes(SInt16 refNum, ResType type, ResID id, std::size_t maxBytes,
                      std::vector<UInt8>& bytes);

// Writes bytes as resource type/id of that file (an existing one keeps its
// name). Returns 0 or the resource writer's code (AddResourceToFile).
SInt16 PutResourceBytes(SInt16 refNum, ResType type, ResID id, ConstStr255Param name,
                        const void* bytes, std::size_t size);

// The same, and a failure is reported as failure followed by the writer's
// code; true when the resource was written.
bool PutResourceBytesOrReport(SInt16 refNum, ResType type, ResID id, ConstStr255Param name,
                              const void* bytes, std::size_t size, ConstStr255Param failure);
