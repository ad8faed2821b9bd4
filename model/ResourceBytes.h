// Whole resources of one open resource file as byte vectors. The current
// resource file is switched for the call and restored on every path.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/carbon/MacTypes.h"

// The first maxBytes bytes of resource type/id of that file only; false when
// the file has no such resource (bytes is then empty).
bool GetResourceBytes(SInt16 refNum, ResType type, ResID id, std::size_t maxBytes,
                      std::vector<UInt8>& bytes);

// Writes bytes as resource type/id of that file: an existing one keeps its
// name and takes the new bytes, otherwise one is added under name. Returns
// noErr or the Resource Manager's error.
OSErr PutResourceBytes(SInt16 refNum, ResType type, ResID id, ConstStr255Param name,
                       const void* bytes, std::size_t size);
