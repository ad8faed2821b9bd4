// An output unit: takes non-interleaved 32-bit integer channels from a render
// callback at the device's rate and plays them on one device. Set up on the
// main thread in the order enable, device, format, buffer size, callback,
// Initialize, Start. The device gets as many channels as it has outputs, up to
// the channels of the format; each callback receives one one-channel buffer
// per device channel. On JACK the unit's client is named after ClientName and
// its ports are connected to the device's playback ports.
#pragma once

#include <memory>
#include <string>

#include "platform/coreaudio/AudioDevices.h"
#include "platform/coreaudio/CoreAudioTypes.h"

class AudioOutputUnit {
public:
    static constexpr UInt32 kMaxChannels = 8;

    explicit AudioOutputUnit(std::string clientName = "Dorvu");
    ~AudioOutputUnit();  // stops and closes
    AudioOutputUnit(const AudioOutputUnit&) = delete;
    AudioOutputUnit& operator=(const AudioOutputUnit&) = delete;

    // Input is not offered: enabling it fails. Output must be enabled.
    OSStatus EnableIO(bool input, bool output);
    // Without a call the system's default output device plays.
    OSStatus SetCurrentDevice(AudioDeviceID device);
    AudioDeviceID CurrentDevice() const { return mDevice; }
    // The device side: its current rate and output channels, 32-bit integers.
    OSStatus GetDeviceFormat(AudioStreamBasicDescription& out) const;
    // The side the callback feeds: linear PCM, signed 32-bit packed
    // non-interleaved integers, 1 to 8 channels.
    OSStatus SetInputFormat(const AudioStreamBasicDescription& format);
    OSStatus SetBufferFrameSize(UInt32 frames);
    OSStatus SetRenderCallback(AURenderCallback proc, void* refCon);
    // Opens the device's stream; the callback starts with Start.
    OSStatus Initialize();
    OSStatus Start();
    OSStatus Stop();
    // Channels the device receives (after Initialize), and its buffer size.
    UInt32 DeviceChannels() const { return mDeviceChannels; }
    UInt32 StreamBufferFrames() const { return mStreamFrames; }

private:
    static int StreamCallback(void* output, void* input, unsigned int frames, double time,
                              unsigned int status, void* self);
    int Render(SInt32* output, UInt32 frames);
    AudioDeviceID ChosenDevice() const;

    struct Stream;
    std::unique_ptr<Stream> mStream;
    std::string mClientName;
    bool mOutputEnabled = true;
    AudioDeviceID mDevice = kAudioDeviceUnknown;
    bool mDeviceSet = false;
    AudioStreamBasicDescription mFormat;
    UInt32 mBufferFrames = 256;
    AURenderCallback mProc = nullptr;
    void* mRefCon = nullptr;
    UInt32 mDeviceChannels = 0;
    UInt32 mStreamFrames = 0;
    double mSampleTime = 0;
    // Made once, one buffer per device channel; the callback only points it
    // at the stream's buffer.
    AudioBufferListOf<kMaxChannels> mList;
};
