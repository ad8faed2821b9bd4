// The fields of a row's clipboard record, stored one by one at their offsets
// in the machine's own byte order (the record never leaves the machine).
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/carbon/MacTypes.h"

namespace clipfields {

template <class T>
void Put(UInt8* out, std::size_t offset, T value) {
    std::memcpy(out + offset, &value, sizeof value);
}

// Returns by value: FSSpec is packed, so its fields may not be bound by reference.
template <class T>
T Get(const UInt8* in, std::size_t offset) {
    T value;
    std::memcpy(&value, in + offset, sizeof value);
    return value;
}

}  // namespace clipfields
