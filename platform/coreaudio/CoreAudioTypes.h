// The shapes in which audio crosses between a producer and its consumer:
// stream formats, buffer lists, time stamps and the render callback. The
// output unit and its application use them, and so do the Audio Unit
// interface's hosts and units (platform/ausdk), whose C layout they keep.
#pragma once

#include <cstddef>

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

using Float32 = float;
using Float64 = double;
using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;

// Stream formats.
constexpr AudioFormatID kAudioFormatLinearPCM = FourCC("lpcm");
enum : AudioFormatFlags {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsAlignedHigh = 1u << 4,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagIsNonMixable = 1u << 6,
};

struct AudioStreamBasicDescription {
    Float64 mSampleRate = 0;
    AudioFormatID mFormatID = 0;
    AudioFormatFlags mFormatFlags = 0;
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

// A count followed by that many buffers: the caller lays out as many as it
// hands over past the declared one (AudioBufferListSize bytes, or an
// AudioBufferListOf), as plug-in hosts and units share it in C.
struct AudioBufferList {
    UInt32 mNumberBuffers = 0;
    AudioBuffer mBuffers[1];
};
constexpr std::size_t AudioBufferListSize(UInt32 buffers) {
    return offsetof(AudioBufferList, mBuffers) + (buffers == 0 ? 1 : buffers) * sizeof(AudioBuffer);
}

// Room for up to Capacity buffers in the layout of AudioBufferList; List()
// is what a render callback receives.
template <UInt32 Capacity>
struct AudioBufferListOf {
    static constexpr UInt32 kCapacity = Capacity;
    UInt32 mNumberBuffers = 0;
    AudioBuffer mBuffers[Capacity];
    AudioBufferList* List() { return reinterpret_cast<AudioBufferList*>(this); }
};
static_assert(offsetof(AudioBufferListOf<2>, mBuffers) == offsetof(AudioBufferList, mBuffers));

struct SMPTETime {
    SInt16 mSubframes = 0;
    SInt16 mSubframeDivisor = 0;
    UInt32 mCounter = 0;
    UInt32 mType = 0;
    UInt32 mFlags = 0;
    SInt16 mHours = 0;
    SInt16 mMinutes = 0;
    SInt16 mSeconds = 0;
    SInt16 mFrames = 0;
};

enum : UInt32 {
    kAudioTimeStampSampleTimeValid = 1 << 0,
    kAudioTimeStampHostTimeValid = 1 << 1,
};

// When a render call's first frame plays; mFlags says which fields hold.
struct AudioTimeStamp {
    Float64 mSampleTime = 0;  // frames rendered before this call
    UInt64 mHostTime = 0;
    Float64 mRateScalar = 0;
    UInt64 mWordClockTime = 0;
    SMPTETime mSMPTETime;
    UInt32 mFlags = 0;
    UInt32 mReserved = 0;
};

using AudioUnitRenderActionFlags = UInt32;

// Called on the audio thread for every buffer of the device. It must not
// allocate, lock, block or throw.
using AURenderCallback = OSStatus (*)(void* refCon, AudioUnitRenderActionFlags* flags,
                                      const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                      AudioBufferList* data);
