// The resource-fork byte format, apart from any open file: parsing a fork into
// a list of resources, and building the bytes of a fork from such a list.
//
// Layout (all numbers big-endian):
//   header   data offset, map offset, data length, map length (4 bytes each)
//   data     per resource: 4-byte length, then the bytes
//   map      copy of the header (16), next-map handle (4), file ref (2),
//            attributes (2), type-list offset (2), name-list offset (2),
//            type list: type count - 1 (2), per type: type (4),
//              resource count - 1 (2), reference-list offset from the type list (2)
//            reference lists: per resource: id (2), name offset in the name list
//              or -1 (2), attributes (1), data offset (3), handle placeholder (4)
//            name list: Pascal strings
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "MacTypes.h"

struct ForkResource {
    ResType type = 0;
    ResID id = 0;
    UInt8 attributes = 0;
    std::optional<std::string> name;  // bytes of the Pascal name, at most 255
    std::vector<UInt8> data;
};

struct ForkContents {
    UInt16 mapAttributes = 0;
    std::vector<ForkResource> resources;  // in map order: by type, then by reference
};

// False on any inconsistency (offsets, counts or lengths outside the bytes,
// duplicate type and id); never reads outside [bytes, bytes + size).
bool ParseResourceFork(const UInt8* bytes, std::size_t size, ForkContents& out);

// The bytes of a fork holding contents; nullopt when it cannot be expressed in
// the format (data past 16 MB, map or names past 64 KB, names over 255 bytes).
std::optional<std::vector<UInt8>> BuildResourceFork(const ForkContents& contents);
