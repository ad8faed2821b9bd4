// How a host reaches a unit: one C entry function per component, called with
// a selector and its arguments. Opening makes the unit object and keeps it in
// the instance record; every other call goes to that object. Each component
// .so also exports a list of what it offers (AUComponentList), which hosts
// read to find the entry for a description.
#pragma once

#include <cstdint>
#include <type_traits>

#include "AUTypes.h"

// Selectors (the numbers the interface documents).
enum : SInt16 {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRenderSelect = 14,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 18,
    kMusicDeviceMIDIEventSelect = 0x0101,
    kMusicDeviceSysExSelect = 0x0102,
    kMusicDevicePrepareInstrumentSelect = 0x0103,
    kMusicDeviceReleaseInstrumentSelect = 0x0104,
    kMusicDeviceStartNoteSelect = 0x0105,
    kMusicDeviceStopNoteSelect = 0x0106,
};

// One call: the selector and its arguments in the order of the host API
// (pointers and integers as they are, floats by their bits).
struct ComponentParameters {
    SInt16 what;
    UInt16 paramCount;
    std::uintptr_t params[8];
};

using ComponentEntryProc = OSStatus (*)(ComponentParameters* params, void* storage);

// The host's record of one open unit; the unit keeps its object in `storage`.
struct ComponentInstanceRecord {
    ComponentEntryProc entry;
    void* storage;
    AudioComponentDescription description;
};

// What a component .so offers; hosts find it through kAUComponentListSymbol.
struct AudioComponentRegistration {
    AudioComponentDescription description;
    const char* name;       // "Maker: Product", UTF-8
    UInt32 version;
    const char* entryName;  // the exported symbol of `entry`
    ComponentEntryProc entry;
};
using AUComponentListProc = const AudioComponentRegistration* (*)(UInt32* count);
inline constexpr const char* kAUComponentListSymbol = "AUComponentList";

// Exports the component list of a .so; use once, at namespace scope, with the
// registrations as arguments.
#define AUSDK_EXPORT_COMPONENTS(...)                                                                          \
    extern "C" __attribute__((visibility("default"))) const AudioComponentRegistration* AUComponentList(     \
        UInt32* count) {                                                                                      \
        static const AudioComponentRegistration list[] = {__VA_ARGS__};                                       \
        if (count) *count = static_cast<UInt32>(sizeof list / sizeof list[0]);                               \
        return list;                                                                                          \
    }

// Packing of arguments into ComponentParameters (host side) and back (unit side).
namespace ausdk {

template <class T>
std::uintptr_t PackArg(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<std::uintptr_t>(value);
    } else if constexpr (std::is_same_v<T, Float32>) {
        UInt32 bits;
        static_assert(sizeof bits == sizeof value);
        __builtin_memcpy(&bits, &value, sizeof bits);
        return bits;
    } else {
        return static_cast<std::uintptr_t>(value);
    }
}

template <class T>
T UnpackArg(const ComponentParameters& params, int index) {
    std::uintptr_t raw = params.params[index];
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, Float32>) {
        UInt32 bits = static_cast<UInt32>(raw);
        Float32 value;
        __builtin_memcpy(&value, &bits, sizeof value);
        return value;
    } else {
        return static_cast<T>(raw);
    }
}

template <class... Args>
ComponentParameters MakeCall(SInt16 selector, Args... args) {
    static_assert(sizeof...(Args) <= 8);
    ComponentParameters p{selector, static_cast<UInt16>(sizeof...(Args)), {}};
    int i = 0;
    ((p.params[i++] = PackArg(args)), ...);
    return p;
}

}  // namespace ausdk
