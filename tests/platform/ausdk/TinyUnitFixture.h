// Opens the tiny music device through its entry point, as a host would.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "TinyMusicDevice.h"
#include "platform/ausdk/AudioUnitCalls.h"

// Defines the entry functions named in the second argument; kTinyComponent and the
// failing-construction test point at them.
AUSDK_COMPONENT_ENTRY(TinyMusicDevice, TinyMusicDeviceEntry)
AUSDK_COMPONENT_ENTRY(FailingMusicDevice, FailingMusicDeviceEntry)

inline const AudioComponentRegistration kTinyComponent{
    {kAudioUnitType_MusicDevice, FourCC("Tiny"), FourCC("Test"), 0, 0}, "Test: Tiny", 0x00010203,
    "TinyMusicDeviceEntry", TinyMusicDeviceEntry};

// Host-side buffers for one stereo bus.
struct HostBus {
    // Every sample starts at -1, so tests can tell frames the unit never wrote. storage counts
    // 64-bit words and rounds the list's byte size up, which keeps the AudioBufferList 8-byte
    // aligned.
    explicit HostBus(UInt32 frames, UInt32 channels = 2)
        : samples(channels, std::vector<float>(frames, -1.0f)), storage(AudioBufferListSize(channels) / 8 + 1) {
        list()->mNumberBuffers = channels;
        for (UInt32 c = 0; c < channels; ++c)
            list()->mBuffers[c] = {1, frames * UInt32(sizeof(float)), samples[c].data()};
    }
    // The pointer into storage stays valid while this HostBus lives and storage is not resized.
    AudioBufferList* list() { return reinterpret_cast<AudioBufferList*>(storage.data()); }
    std::vector<std::vector<float>> samples;
    std::vector<std::uint64_t> storage;
};

class TinyUnitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AudioComponentInstanceNew(kTinyComponent, &unit), noErr); }
    // unit is null if SetUp failed to open the device.
    void TearDown() override {
        if (unit) {
            EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
        }
    }
    // storage is read as the AUBase it holds before the downcast, so the pointer is adjusted for
    // TinyMusicDevice.
    TinyMusicDevice& Device() { return *static_cast<TinyMusicDevice*>(static_cast<ausdk::AUBase*>(unit->storage)); }

    // Only the sample time is marked valid. The tests show that repeated pulls at the same sample
    // time reuse one render.
    OSStatus Pull(UInt32 bus, UInt32 frames, Float64 sampleTime, AudioBufferList* list) {
        AudioUnitRenderActionFlags flags = 0;
        AudioTimeStamp stamp{};
        stamp.mSampleTime = sampleTime;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        return AudioUnitRender(unit, &flags, &stamp, bus, frames, list);
    }

    AudioUnit unit = nullptr;
};
