// The shapes in which audio crosses between the application and the output
// unit: stream formats, buffer lists and the render callback. They keep the
// names and meanings the application's output code expects.
#pragma once

#include "platform/carbon/MacTypes.h"

using AudioDeviceID = UInt32;  // 0: no device
constexpr AudioDeviceID kAudioDeviceUnknown = 0;

// Results of the audio layer besides noErr.
enum : OSStatus {
    kAudioHardwareBadDeviceError = FourCC("!dev"),
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_FailedInitialization = -10875,
};

enum : UInt32 {
    kAudioFormatLinearPCM = FourCC("lpcm"),
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
};

struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    UInt32 mFormatID = 0;
    UInt32 mFormatFlags = 0;
    UInt32 mBytesPerPacket = 0;
    UInt32 mFramesPerPacket = 0;
    UInt32 mBytesPerFrame = 0;
    UInt32 mChannelsPerFrame = 0;
    UInt32 mBitsPerChannel = 0;
    UInt32 mReserved = 0;
};

struct AudioBuffer {
    UInt32 mNumberChannels = 0;
    UInt32 mDataByteSize = 0;
    void* mData = nullptr;
};

// A list of at most kMaxBuffers buffers; the output unit hands one buffer per
// device channel it feeds.
struct AudioBufferList {
    static constexpr UInt32 kMaxBuffers = 16;
    UInt32 mNumberBuffers = 0;
    AudioBuffer mBuffers[kMaxBuffers];
};

struct AudioTimeStamp {
    double mSampleTime = 0;  // frames rendered before this call
};

using AudioUnitRenderActionFlags = UInt32;

// Called on the audio thread for every buffer of the device. It must not
// allocate, lock, block or throw.
using AURenderCallback = OSStatus (*)(void* refCon, AudioUnitRenderActionFlags* flags,
                                      const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                      AudioBufferList* data);
