/*
 * Wraps one RtAudio output stream in the call sequence of an output unit. The setters only record
 * settings, and each refuses once a stream exists. Initialize uses those settings to open the
 * stream with the smaller of the device's and the format's channel counts. Start and Stop switch
 * the stream on and off. On the audio thread, RtAudio calls StreamCallback, which forwards to
 * Render. Render points the prepared buffer list at the stream's non-interleaved output and calls
 * the render callback.
 */
#include "platform/coreaudio/AudioOutputUnit.h"

#include <algorithm>
#include <cstring>

#include <rtaudio/RtAudio.h>

// Exists only after a successful Initialize; its presence is what makes the setters refuse.
struct AudioOutputUnit::Stream {
    explicit Stream(RtAudio::Api api) : audio(api) { audio.showWarnings(false); }
    RtAudio audio;
    bool running = false;
};

AudioOutputUnit::AudioOutputUnit(std::string clientName) : mClientName(std::move(clientName)) {}

AudioOutputUnit::~AudioOutputUnit() {
    // Stopping first guarantees no callback runs on this object while the stream closes.
    // Exceptions are swallowed because this is a destructor.
    Stop();
    if (mStream) {
        try {
            if (mStream->audio.isStreamOpen()) mStream->audio.closeStream();
        } catch (const std::exception&) {
        }
    }
}

OSStatus AudioOutputUnit::EnableIO(bool input, bool output) {
    if (mStream) return kAudioUnitErr_CannotDoInCurrentContext;
    // Output may be recorded as disabled here, but Initialize then fails.
    if (input) return kAudioUnitErr_InvalidPropertyValue;
    mOutputEnabled = output;
    return noErr;
}

OSStatus AudioOutputUnit::SetCurrentDevice(AudioDeviceID device) {
    if (mStream) return kAudioUnitErr_CannotDoInCurrentContext;
    AudioDeviceInfo info;
    // Input-only devices are refused, as is any ID the current list does not hold.
    if (!AudioDevices::Info(device, info) || info.outputChannels == 0) return kAudioHardwareBadDeviceError;
    mDevice = device;
    mDeviceSet = true;
    return noErr;
}

AudioDeviceID AudioOutputUnit::ChosenDevice() const {
    // Without SetCurrentDevice the default is looked up again on each call, so it can change until
    // Initialize.
    return mDeviceSet ? mDevice : AudioDevices::DefaultOutputDevice();
}

OSStatus AudioOutputUnit::GetDeviceFormat(AudioStreamBasicDescription& out) const {
    AudioDeviceInfo info;
    const AudioDeviceID device = ChosenDevice();
    if (!AudioDevices::Info(device, info)) return kAudioHardwareBadDeviceError;
    out = AudioStreamBasicDescription{};
    out.mSampleRate = AudioDevices::CurrentRate(device);
    out.mFormatID = kAudioFormatLinearPCM;
    out.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    // Four bytes per frame because the data is non-interleaved: each buffer carries one channel of
    // 32-bit samples.
    out.mBytesPerPacket = out.mBytesPerFrame = 4;
    out.mFramesPerPacket = 1;
    out.mChannelsPerFrame = info.outputChannels;
    out.mBitsPerChannel = 32;
    return noErr;
}

OSStatus AudioOutputUnit::SetInputFormat(const AudioStreamBasicDescription& f) {
    if (mStream) return kAudioUnitErr_CannotDoInCurrentContext;
    const UInt32 needed = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsNonInterleaved;
    // The sample-rate test is written as a negation, so a NaN rate fails it and is refused.
    if (f.mFormatID != kAudioFormatLinearPCM || (f.mFormatFlags & needed) != needed ||
        (f.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian)) != 0 ||
        f.mBitsPerChannel != 32 || f.mBytesPerFrame != 4 || f.mChannelsPerFrame < 1 ||
        f.mChannelsPerFrame > kMaxChannels || !(f.mSampleRate >= 1000 && f.mSampleRate <= 768000)) {
        return kAudioUnitErr_FormatNotSupported;
    }
    mFormat = f;
    return noErr;
}

OSStatus AudioOutputUnit::SetBufferFrameSize(UInt32 frames) {
    if (mStream) return kAudioUnitErr_CannotDoInCurrentContext;
    if (frames < 16 || frames > 8192) return kAudioUnitErr_InvalidPropertyValue;
    mBufferFrames = frames;
    return noErr;
}

OSStatus AudioOutputUnit::SetRenderCallback(AURenderCallback proc, void* refCon) {
    if (mStream) return kAudioUnitErr_CannotDoInCurrentContext;
    mProc = proc;
    mRefCon = refCon;
    return noErr;
}

OSStatus AudioOutputUnit::Initialize() {
    if (mStream) return noErr;
    // Needs output enabled, a callback, and a format set by SetInputFormat; until then
    // mChannelsPerFrame is 0.
    if (!mOutputEnabled || mProc == nullptr || mFormat.mChannelsPerFrame == 0) return kAudioUnitErr_FailedInitialization;
    AudioDeviceInfo info;
    if (!AudioDevices::Info(ChosenDevice(), info) || info.outputChannels == 0) return kAudioHardwareBadDeviceError;
    // A 2-output device fed a 6-channel format gets 2 channels, and the callback then sees only 2
    // buffers.
    mDeviceChannels = std::min(info.outputChannels, mFormat.mChannelsPerFrame);
    try {
        auto stream = std::make_unique<Stream>(static_cast<RtAudio::Api>(info.api));
        RtAudio::StreamParameters out;
        out.deviceId = info.apiIndex;
        out.nChannels = mDeviceChannels;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED;
        options.streamName = mClientName;
        // openStream may change this value, and the size the stream actually uses is kept in
        // mStreamFrames.
        unsigned int frames = mBufferFrames;
        stream->audio.openStream(&out, nullptr, RTAUDIO_SINT32, static_cast<unsigned>(mFormat.mSampleRate),
                                 &frames, &AudioOutputUnit::StreamCallback, this, &options);
        mStreamFrames = frames;
        // The stream is kept only once openStream succeeds, so a failure leaves the unit unopened
        // and its setters usable.
        mStream = std::move(stream);
    } catch (const std::exception&) {
        mDeviceChannels = 0;
        return kAudioUnitErr_FailedInitialization;
    }
    mList.mNumberBuffers = mDeviceChannels;
    return noErr;
}

OSStatus AudioOutputUnit::Start() {
    if (!mStream) return kAudioUnitErr_Uninitialized;
    // Starting a running unit does nothing.
    if (mStream->running) return noErr;
    try {
        mStream->audio.startStream();
    } catch (const std::exception&) {
        return kAudioUnitErr_CannotDoInCurrentContext;
    }
    mStream->running = true;
    return noErr;
}

OSStatus AudioOutputUnit::Stop() {
    if (!mStream || !mStream->running) return noErr;
    try {
        mStream->audio.stopStream();  // returns when no callback runs any more
    } catch (const std::exception&) {
        try {
            // If stopping throws, the stream is aborted instead; either way the unit counts as
            // stopped afterwards.
            mStream->audio.abortStream();
        } catch (const std::exception&) {
        }
    }
    mStream->running = false;
    return noErr;
}

int AudioOutputUnit::StreamCallback(void* output, void*, unsigned int frames, double, unsigned int,
                                    void* self) {
    // self is the this passed to openStream.
    return static_cast<AudioOutputUnit*>(self)->Render(static_cast<SInt32*>(output), frames);
}

int AudioOutputUnit::Render(SInt32* output, UInt32 frames) {
    for (UInt32 c = 0; c < mDeviceChannels; ++c) {
        mList.mBuffers[c].mNumberChannels = 1;
        mList.mBuffers[c].mDataByteSize = frames * 4;
        // Non-interleaved layout: channel c occupies frames consecutive samples from c * frames.
        // With 256 frames, channel 1 starts at output + 256.
        mList.mBuffers[c].mData = output + std::size_t(c) * frames;
    }
    AudioTimeStamp stamp;
    stamp.mSampleTime = mSampleTime;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    // If the callback fails, the whole buffer is silenced rather than playing whatever it holds.
    if (mProc(mRefCon, &flags, &stamp, 0, frames, mList.List()) != noErr) {
        std::memset(output, 0, std::size_t(frames) * mDeviceChannels * 4);
    }
    // The sample time advances on silent buffers too, so time stamps count every frame the device
    // plays.
    mSampleTime += frames;
    return 0;
}
