// The output chain's objects: CAUHAL, an output unit pointed at one device
// and fed by a render callback; CDR_AUHAL, the one whose callback renders the
// engine; and CCoreAudio, the device helpers that work by a device's unique ID.
#pragma once

#include <memory>

#include "engine/EngineTypes.h"
#include "platform/coreaudio/AudioOutputUnit.h"
#include "platform/corefoundation/CFString.h"

class CAUHAL {
public:
    CAUHAL();
    virtual ~CAUHAL();  // stops the unit when it was started
    CAUHAL(const CAUHAL&) = delete;
    CAUHAL& operator=(const CAUHAL&) = delete;

    virtual AURenderCallback GetRenderProc();

    OSStatus EnableIO(UInt32 input, UInt32 output);
    OSStatus SetCurrentDevice(AudioDeviceID deviceID);
    // Sets the format on the side the callback feeds, at the device's rate;
    // 1 ("Sample Rate Mismatch" shown) when the device runs at another rate.
    OSStatus SetStreamFormat(const AudioStreamBasicDescription& format);
    OSStatus SetBufferFrameSize(UInt32 frames);
    OSStatus Initialize();
    OSStatus Start();
    void Stop();

    AudioDeviceID CurrentDevice() const { return mDeviceID; }
    AudioOutputUnit& Unit() { return *mUnit; }

private:
    static OSStatus SilentRender(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                                 AudioBufferList*);

    AudioDeviceID mDeviceID = 0;
    std::unique_ptr<AudioOutputUnit> mUnit;
    bool mStarted = false;
};

class CDR_AUHAL : public CAUHAL {
public:
    CDR_AUHAL() = default;
    ~CDR_AUHAL() override;

    AURenderCallback GetRenderProc() override;

    // The engine's render callback: whole 32-frame blocks, silence after the
    // last one, the recording fed on the way; always answers noErr.
    static OSStatus Render(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                           UInt32 bus, UInt32 frames, AudioBufferList* bufferList);
};

// The engine's render scratch: four stereo pairs of one block.
extern SInt32 gRenderBlock[kOutputPairs][2][kBlockFrames];

namespace CCoreAudio {
// The device of that unique ID, or 0 when uid is null or names no device.
AudioDeviceID GetDeviceIDFromUID(CFStringRef uid);
// The device of uid (the default output device when uid is null or unknown)
// can play at rate; false when there is no such device.
Boolean IsSampleRateSupported(CFStringRef uid, double rate);
Boolean SetDeviceSampleRate(CFStringRef uid, double rate);
void SetFormatChannels(AudioStreamBasicDescription& format, UInt32 channels);
// The unique ID text of a device (a new string the caller releases), or null.
CFStringRef CopyDeviceUID(AudioDeviceID device);
}  // namespace CCoreAudio
