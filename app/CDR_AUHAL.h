// The output chain's objects: CAUHAL, an output unit pointed at one device
// and fed by a render callback; CDR_AUHAL, the one whose callback renders the
// engine; and CCoreAudio, the device helpers that work by a device's unique ID.
#pragma once

#include <memory>
#include <string>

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

// The engine's last rendered block and how much of it the device has not
// had yet: a call that ends inside a block leaves the rest to the next one.
struct TRenderCarry {
    SInt32 block[kOutputPairs][2][kBlockFrames] = {};
    UInt32 framesLeft = 0;
};

struct AppContext;

class CDR_AUHAL : public CAUHAL {
public:
    // Renders the context's engine and records into the context's recording file.
    explicit CDR_AUHAL(AppContext& context) : mContext(context) {}
    ~CDR_AUHAL() override;

    AURenderCallback GetRenderProc() override;

    // The engine's render callback (context: the CDR_AUHAL that installed
    // it). The engine renders whole 32-frame blocks as the frames asked for
    // need them, so any number of frames plays the engine's output without
    // a gap; the recording takes the same frames. Without a context the
    // buffers are silent. Never allocates, locks, blocks or throws; always
    // answers noErr.
    static OSStatus Render(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                           UInt32 bus, UInt32 frames, AudioBufferList* bufferList);

private:
    AppContext& mContext;
    TRenderCarry mCarry;  // audio thread only, once started
};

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
// A unique ID as UTF-8 text; empty for null.
std::string DeviceUIDText(CFStringRef uid);
}  // namespace CCoreAudio
