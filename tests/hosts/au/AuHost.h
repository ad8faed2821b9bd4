// A small Audio Unit host for tests: loads a component .so, reads the list of
// components it announces, opens units through their entry functions, sets
// formats, initialises, sends MIDI, pulls every output bus for each time
// stamp, and saves and restores a unit's state as an XML property list on disk.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ausdk/AudioUnitCalls.h"
#include "platform/corefoundation/CoreFoundation.h"

namespace testhost {

class AuComponentLibrary {
public:
    // Null, with `error` set, when the file does not load, announces no
    // components, or names an entry it does not export.
    static std::unique_ptr<AuComponentLibrary> Load(const std::string& path, std::string& error);
    ~AuComponentLibrary();
    AuComponentLibrary(const AuComponentLibrary&) = delete;
    AuComponentLibrary& operator=(const AuComponentLibrary&) = delete;

    const std::vector<AudioComponentRegistration>& Components() const { return mComponents; }
    // The first component of that type (and subtype and manufacturer, when not 0).
    const AudioComponentRegistration* Find(OSType type, OSType subtype = 0, OSType manufacturer = 0) const;

private:
    AuComponentLibrary() = default;
    void* mLibrary = nullptr;
    std::vector<AudioComponentRegistration> mComponents;
};

// Samples of one pull: [bus][channel][frame].
using BusSamples = std::vector<std::vector<std::vector<float>>>;

class AuInstance {
public:
    static std::unique_ptr<AuInstance> Open(const AudioComponentRegistration& component, OSStatus& result);
    ~AuInstance();  // disposes of the unit
    AuInstance(const AuInstance&) = delete;
    AuInstance& operator=(const AuInstance&) = delete;

    AudioUnit Unit() { return mUnit; }
    UInt32 OutputBusCount();
    OSStatus SetOutputFormat(UInt32 bus, Float64 sampleRate, UInt32 channels);
    OSStatus SetAllOutputFormats(Float64 sampleRate, UInt32 channels);
    OSStatus SetMaxFramesPerSlice(UInt32 frames);
    OSStatus Initialize() { return AudioUnitInitialize(mUnit); }
    OSStatus Uninitialize() { return AudioUnitUninitialize(mUnit); }
    OSStatus SendMIDI(UInt8 status, UInt8 data1, UInt8 data2, UInt32 offset) {
        return MusicDeviceMIDIEvent(mUnit, status, data1, data2, offset);
    }
    // Pulls each output bus in turn for the next time stamp, then advances it.
    OSStatus PullAllBuses(UInt32 frames, BusSamples& out);
    OSStatus PullBus(UInt32 bus, UInt32 frames, Float64 sampleTime, std::vector<std::vector<float>>& out);

    // The unit's class info (a new reference) and back.
    CFPropertyListRef CopyState(OSStatus& result);
    OSStatus RestoreState(CFPropertyListRef state);
    // Through an XML file, as a host keeps it in a song.
    OSStatus SaveStateToFile(const std::string& path);
    OSStatus RestoreStateFromFile(const std::string& path);

    template <class T>
    OSStatus Get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T& value) {
        UInt32 size = sizeof value;
        return AudioUnitGetProperty(mUnit, id, scope, element, &value, &size);
    }
    template <class T>
    OSStatus Set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& value) {
        return AudioUnitSetProperty(mUnit, id, scope, element, &value, sizeof value);
    }

private:
    AuInstance() = default;
    AudioUnit mUnit = nullptr;
    Float64 mSampleTime = 0;
};

}  // namespace testhost
