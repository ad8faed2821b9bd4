// An Audio Unit's saved state as a host keeps it: a class-info dictionary
// holding the settings chunk, and a load through it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hosts/au/AuHost.h"
#include "tests/plugins/PluginFixtures.h"

namespace plugtest {

// A class-info dictionary holding `chunk` as its data (a new reference).
inline CFMutableDictionaryRef StateWithChunk(const std::vector<UInt8>& chunk) {
    CFMutableDictionaryRef state =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDataRef data = CFDataCreate(nullptr, chunk.data(), CFIndex(chunk.size()));
    CFDictionarySetValue(state, CFSTR("data"), data);
    CFRelease(data);
    return state;
}

// Loads `file` into the unit as a host restoring a song would.
inline void LoadIntoAU(testhost::AuInstance& unit, const std::string& file) {
    CFMutableDictionaryRef state = StateWithChunk(Fixtures::Chunk({file}, kAUSettingsTexts));
    EXPECT_EQ(unit.RestoreState(state), noErr);
    CFRelease(state);
}

}  // namespace plugtest
