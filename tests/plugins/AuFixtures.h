// Driving DorvuAU.so through the Audio Unit test host: opening units, their
// state from a settings chunk, MIDI and pulls.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/au/AuHost.h"
#include "tests/plugins/AuState.h"
#include "tests/plugins/PluginFixtures.h"

namespace plugtest {

// The layers' process-wide registries live until the process ends; keeping
// the component mapped lets the leak checker still see them after a close.
inline void* const gKeepAUMapped = dlopen(DORVU_AU_PATH, RTLD_NOW | RTLD_NODELETE);

inline testhost::AuComponentLibrary& DorvuAULibrary() {
    static std::string error;
    static std::unique_ptr<testhost::AuComponentLibrary> library = testhost::AuComponentLibrary::Load(DORVU_AU_PATH, error);
    if (!library) ADD_FAILURE() << error;
    return *library;
}

// An initialised unit at `rate`, four stereo buses.
inline std::unique_ptr<testhost::AuInstance> OpenDorvuAU(Float64 rate = 44100) {
    const AudioComponentRegistration* component =
        DorvuAULibrary().Find(kAudioUnitType_MusicDevice, FourCC("Drvu"), FourCC("Drvu"));
    if (component == nullptr) return nullptr;
    OSStatus result = noErr;
    auto unit = testhost::AuInstance::Open(*component, result);
    EXPECT_EQ(result, noErr);
    if (!unit) return nullptr;
    EXPECT_EQ(unit->SetAllOutputFormats(rate, 2), noErr);
    EXPECT_EQ(unit->Initialize(), noErr);
    return unit;
}

inline std::vector<UInt8> ChunkOf(testhost::AuInstance& unit) {
    OSStatus result = noErr;
    CFPropertyListRef state = unit.CopyState(result);
    EXPECT_EQ(result, noErr);
    std::vector<UInt8> bytes;
    if (CFDataRef data = state ? static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(state),
                                                                               CFSTR("data")))
                               : nullptr)
        bytes.assign(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
    if (state) CFRelease(state);
    return bytes;
}

inline double BusEnergy(const testhost::BusSamples& samples, UInt32 bus) {
    return Energy(samples[bus][0]) + Energy(samples[bus][1]);
}

}  // namespace plugtest
