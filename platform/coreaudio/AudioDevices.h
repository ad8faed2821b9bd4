// The system's audio devices as the application sees them: every device of
// every compiled RtAudio interface (JACK, PulseAudio, ALSA), numbered from 1
// in that order. The list is read afresh on each call, so a device ID is good
// only while the set-up stays the same. A device's unique ID is its interface
// name and its device name ("jack:system"), which stays the same across runs.
#pragma once

#include <string>
#include <vector>

#include "platform/coreaudio/CoreAudioTypes.h"

struct AudioDeviceInfo {
    AudioDeviceID id = kAudioDeviceUnknown;
    std::string name;   // the device's own name
    std::string uid;    // interface name ':' device name
    UInt32 outputChannels = 0;
    UInt32 inputChannels = 0;
    std::vector<UInt32> sampleRates;  // rates the device can run at
    UInt32 preferredRate = 0;
    bool isDefaultOutput = false;
    int api = 0;          // the RtAudio interface, for the output unit
    UInt32 apiIndex = 0;  // the device's number within its interface
};

namespace AudioDevices {

// Every device, input-only ones included.
std::vector<AudioDeviceInfo> List();
// The device with that unique ID, or kAudioDeviceUnknown.
AudioDeviceID DeviceForUID(const std::string& uid);
// The system's default output device, or kAudioDeviceUnknown when there is none.
AudioDeviceID DefaultOutputDevice();
bool Info(AudioDeviceID id, AudioDeviceInfo& out);
// A unique ID as a user reads it: the device's name and its interface's
// ("Null Output (PulseAudio)"), whether or not the device is there.
std::string DisplayName(const std::string& uid);
bool IsRateSupported(AudioDeviceID id, UInt32 rate);
// The rate the device runs at: the one last chosen for it, else its preferred one.
UInt32 CurrentRate(AudioDeviceID id);
// Chooses the device's rate for the next stream; false when it cannot run at it.
bool SetRate(AudioDeviceID id, UInt32 rate);

}  // namespace AudioDevices
