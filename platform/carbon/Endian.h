// Load and store helpers for fixed-width fields in byte buffers. Records that
// cross a byte boundary are read and written field by field with these.
#pragma once

#include <cstring>

#include "MacTypes.h"

namespace endian {

inline UInt16 LoadBE16(const void* p) {
    auto b = static_cast<const UInt8*>(p);
    return static_cast<UInt16>((b[0] << 8) | b[1]);
}
inline UInt32 LoadBE32(const void* p) {
    auto b = static_cast<const UInt8*>(p);
    return (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | UInt32(b[3]);
}
inline UInt32 LoadBE24(const void* p) {
    auto b = static_cast<const UInt8*>(p);
    return (UInt32(b[0]) << 16) | (UInt32(b[1]) << 8) | UInt32(b[2]);
}
inline UInt16 LoadLE16(const void* p) {
    auto b = static_cast<const UInt8*>(p);
    return static_cast<UInt16>(b[0] | (b[1] << 8));
}
inline UInt32 LoadLE32(const void* p) {
    auto b = static_cast<const UInt8*>(p);
    return UInt32(b[0]) | (UInt32(b[1]) << 8) | (UInt32(b[2]) << 16) | (UInt32(b[3]) << 24);
}
inline void StoreBE16(void* p, UInt16 v) {
    auto b = static_cast<UInt8*>(p);
    b[0] = UInt8(v >> 8);
    b[1] = UInt8(v);
}
inline void StoreBE24(void* p, UInt32 v) {
    auto b = static_cast<UInt8*>(p);
    b[0] = UInt8(v >> 16);
    b[1] = UInt8(v >> 8);
    b[2] = UInt8(v);
}
inline void StoreBE32(void* p, UInt32 v) {
    auto b = static_cast<UInt8*>(p);
    b[0] = UInt8(v >> 24);
    b[1] = UInt8(v >> 16);
    b[2] = UInt8(v >> 8);
    b[3] = UInt8(v);
}
inline void StoreLE16(void* p, UInt16 v) {
    auto b = static_cast<UInt8*>(p);
    b[0] = UInt8(v);
    b[1] = UInt8(v >> 8);
}
inline void StoreLE32(void* p, UInt32 v) {
    auto b = static_cast<UInt8*>(p);
    b[0] = UInt8(v);
    b[1] = UInt8(v >> 8);
    b[2] = UInt8(v >> 16);
    b[3] = UInt8(v >> 24);
}

// Fields kept in the machine's own byte order, for records that never leave
// the machine (clipboard rows, the plug-ins' settings record between unit and
// view). Returned by value: packed records' fields may not be bound by reference.
template <class T>
void PutNative(UInt8* out, std::size_t offset, T value) {
    std::memcpy(out + offset, &value, sizeof value);
}
template <class T>
T GetNative(const UInt8* in, std::size_t offset) {
    T value;
    std::memcpy(&value, in + offset, sizeof value);
    return value;
}

}  // namespace endian
