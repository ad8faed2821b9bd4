/*
 * Drives the engine's sound output. The render callback maps the device's buffers onto eight
 * channel targets and fills them from engine blocks of 32 frames, carrying any unplayed rest of a
 * block to the next call. The same frames go to the recording. CAUHAL wraps the output unit and
 * its set-up steps, which AudioOutput calls from EnableIO through Start. CDR_AUHAL installs the
 * rendering callback, and the CCoreAudio helpers turn device UIDs into device IDs and rates.
 */
#include "app/CDR_AUHAL.h"

#include <cstring>
#include <string>

#include "app/AppContext.h"
#include "app/OutputRecording.h"
#include "engine/CDRE.h"
#include "foundation/windows/CError.h"

namespace {

constexpr UInt32 kChannels = kOutputPairs * 2;

std::string Utf8Of(CFStringRef text) {
    if (text == nullptr) return {};
    // The encoding's maximum size, plus one for the terminator, bounds the bytes; the string is
    // trimmed to its real length below.
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::string out(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(text, out.data(), size, kCFStringEncodingUTF8)) return {};
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The device that uid names, else the default output device.
AudioDeviceID DeviceOrDefault(CFStringRef uid) {
    const AudioDeviceID device = CCoreAudio::GetDeviceIDFromUID(uid);
    return device != 0 ? device : AudioDevices::DefaultOutputDevice();
}

// Where one rendered channel goes: every stride-th sample from base, for
// frames frames; base null when the channel is dropped.
struct ChannelTarget {
    SInt32* base;
    UInt32 stride;
    UInt32 frames;
};

// Zeroes every buffer and lays the eight channels over them in order: a
// one-channel buffer takes one channel, a k-channel buffer the next k
// interleaved; channels beyond the buffers are dropped.
void MapChannels(AudioBufferList* list, UInt32 frames, ChannelTarget (&targets)[kChannels]) {
    // Every target starts dropped, so channels no buffer reaches write nothing, and with a null
    // list every channel does.
    for (ChannelTarget& t : targets) t = ChannelTarget{nullptr, 1, 0};
    if (list == nullptr) return;
    UInt32 c = 0;
    for (UInt32 b = 0; b < list->mNumberBuffers; ++b) {
        AudioBuffer& buffer = list->mBuffers[b];
        if (buffer.mData == nullptr) continue;
        std::memset(buffer.mData, 0, buffer.mDataByteSize);
        const UInt32 k = buffer.mNumberChannels;
        // A buffer wider than the channels left takes only those; for example, three 4-channel
        // buffers give all eight channels to the first two and none to the third.
        const UInt32 n = k < kChannels - c ? k : kChannels - c;
        auto* data = static_cast<SInt32*>(buffer.mData);
        // The frames that fit are the bytes over 4 bytes times k: 4096 bytes with k = 2 gives 512.
        // k = 0 is kept from dividing.
        const UInt32 room = k == 0 ? 0 : buffer.mDataByteSize / (4 * k);
        // Channel j of an interleaved buffer starts j samples in and steps k samples per frame.
        for (UInt32 j = 0; j < n; ++j) targets[c + j] = ChannelTarget{data + j, k, room < frames ? room : frames};
        c += n;
    }
}

// Frames [first, first + count) of the block go to the output from frame `at` on.
void HandOut(const ChannelTarget (&targets)[kChannels], const SInt32 (*block)[2][kBlockFrames], UInt32 first,
             UInt32 count, UInt32 at) {
    for (UInt32 c = 0; c < kChannels; ++c) {
        const ChannelTarget& t = targets[c];
        if (t.base == nullptr || at >= t.frames) continue;
        const SInt32* from = block[c / 2][c % 2] + first;
        // Clamped so that a short buffer takes only the frames it has room for.
        const UInt32 n = t.frames - at < count ? t.frames - at : count;
        SInt32* to = t.base + std::size_t(at) * t.stride;
        for (UInt32 f = 0; f < n; ++f) to[std::size_t(f) * t.stride] = from[f];
    }
}

void RenderEngineBlock(CDRE* engine, SInt32 (*block)[2][kBlockFrames]) noexcept {
    if (engine != nullptr)
        engine->CalcAudioBuffer(block, kBlockFrames);
    else
        std::memset(block, 0, sizeof(SInt32) * kOutputPairs * 2 * kBlockFrames);
}

// Fills `frames` frames: first what is left of the last block, then new
// blocks, leaving the rest of the last one for the next call. The recording
// converts the same frames, piece by piece: a piece is written when the
// conversion buffer is full and at the end of the call.
void RenderFrames(AppContext& context, TRenderCarry& carry, const ChannelTarget (&targets)[kChannels],
                  UInt32 frames) {
    CDRE* engine = context.engine.get();
    const bool recording = engine != nullptr && engine->recordArmed.load() != 0;
    // Read once per call; a size of 0 leaves the recording out of this call.
    const UInt32 pieceFrames = recording ? RecordingPieceFrames() : 0;
    UInt32 pieceStart = 0;
    for (UInt32 done = 0; done < frames;) {
        if (carry.framesLeft == 0) {
            RenderEngineBlock(engine, carry.block);
            carry.framesLeft = kBlockFrames;
        }
        const UInt32 first = kBlockFrames - carry.framesLeft;
        // Takes the smaller of what the block has left and what the call still needs. For 100
        // frames with 10 carried, the steps are 10, 32, 32 and 26, leaving 6 frames of the last
        // block for the next call.
        UInt32 n = carry.framesLeft < frames - done ? carry.framesLeft : frames - done;
        // A step also stops at the end of the current piece: with pieces of 64, the step at done
        // 42 is cut to 22, so the piece is written at 64.
        if (pieceFrames != 0 && n > pieceStart + pieceFrames - done) n = pieceStart + pieceFrames - done;
        HandOut(targets, carry.block, first, n, done);
        // done minus pieceStart is the frame's place in the conversion buffer.
        if (pieceFrames != 0) ConvertFramesForRecording(carry.block, first, n, done - pieceStart);
        carry.framesLeft -= n;
        done += n;
        if (pieceFrames != 0 && done - pieceStart == pieceFrames) {
            WriteRecordedFrames(context, pieceFrames);
            pieceStart = done;
        }
    }
    // The partial last piece is written as well, so every frame handed out in this call is
    // recorded.
    if (pieceFrames != 0 && frames > pieceStart) WriteRecordedFrames(context, frames - pieceStart);
}

}  // namespace

// ---- CAUHAL ----

CAUHAL::CAUHAL() : mUnit(std::make_unique<AudioOutputUnit>("Dorvu")) {}

// Stops only a started unit; after CDR_AUHAL's destructor has already stopped it, this second call
// does nothing.
CAUHAL::~CAUHAL() { Stop(); }

AURenderCallback CAUHAL::GetRenderProc() { return &CAUHAL::SilentRender; }

OSStatus CAUHAL::SilentRender(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                              AudioBufferList* list) {
    for (UInt32 b = 0; list != nullptr && b < list->mNumberBuffers; ++b) {
        if (list->mBuffers[b].mData != nullptr) std::memset(list->mBuffers[b].mData, 0, list->mBuffers[b].mDataByteSize);
    }
    return noErr;
}

OSStatus CAUHAL::EnableIO(UInt32 input, UInt32 output) {
    return mUnit->EnableIO(input != 0, output != 0);
}

OSStatus CAUHAL::SetCurrentDevice(AudioDeviceID deviceID) {
    mDeviceID = deviceID;
    return mUnit->SetCurrentDevice(deviceID);
}

OSStatus CAUHAL::SetStreamFormat(const AudioStreamBasicDescription& format) {
    AudioStreamBasicDescription device;
    OSStatus err = mUnit->GetDeviceFormat(device);
    if (err != noErr) return err;
    AudioStreamBasicDescription fed = format;
    fed.mSampleRate = device.mSampleRate;
    err = mUnit->SetInputFormat(fed);
    // The callback side always takes the device's rate and stays set on a mismatch; the mismatch
    // then answers 1 in place of SetInputFormat's status.
    if (format.mSampleRate != device.mSampleRate) {
        CError::DoError("Sample Rate Mismatch"_p);
        return 1;
    }
    return err;
}

OSStatus CAUHAL::SetBufferFrameSize(UInt32 frames) { return mUnit->SetBufferFrameSize(frames); }

OSStatus CAUHAL::Initialize() {
    // GetRenderProc is virtual, so a CDR_AUHAL installs Render here, with this object as the
    // callback's context.
    const OSStatus err = mUnit->SetRenderCallback(GetRenderProc(), this);
    if (err != noErr) return err;
    return mUnit->Initialize();
}

OSStatus CAUHAL::Start() {
    const OSStatus err = mUnit->Start();
    // Only a successful start is remembered, so Stop never stops a unit that did not start.
    if (err == noErr) mStarted = true;
    return err;
}

void CAUHAL::Stop() {
    if (!mStarted) return;
    mUnit->Stop();
    mStarted = false;
}

// ---- CDR_AUHAL ----

CDR_AUHAL::~CDR_AUHAL() { Stop(); }  // no render call may reach this object once it goes

AURenderCallback CDR_AUHAL::GetRenderProc() { return &CDR_AUHAL::Render; }

OSStatus CDR_AUHAL::Render(void* context, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                           AudioBufferList* bufferList) {
    ChannelTarget targets[kChannels];
    // Mapping zeroes the buffers before the context check, so a call without a context still
    // answers silence.
    MapChannels(bufferList, frames, targets);
    if (context == nullptr) return noErr;
    // Initialize passed the object as a CAUHAL pointer, so it is cast back through CAUHAL; only
    // CDR_AUHAL installs Render, which makes the downcast hold.
    auto* self = static_cast<CDR_AUHAL*>(static_cast<CAUHAL*>(context));
    RenderFrames(self->mContext, self->mCarry, targets, frames);
    return noErr;
}

// ---- CCoreAudio ----

namespace CCoreAudio {

AudioDeviceID GetDeviceIDFromUID(CFStringRef uid) {
    if (uid == nullptr) return 0;
    const std::string text = Utf8Of(uid);
    return text.empty() ? 0 : AudioDevices::DeviceForUID(text);
}

Boolean IsSampleRateSupported(CFStringRef uid, double rate) {
    const AudioDeviceID device = DeviceOrDefault(uid);
    // The range test rejects NaN and rates that UInt32 cannot hold before the cast, and the +0.5
    // rounds, so 44099.6 asks for 44100.
    if (device == 0 || !(rate > 0 && rate < 4.0e9)) return false;
    return AudioDevices::IsRateSupported(device, static_cast<UInt32>(rate + 0.5));
}

Boolean SetDeviceSampleRate(CFStringRef uid, double rate) {
    const AudioDeviceID device = DeviceOrDefault(uid);
    if (device == 0 || !(rate > 0 && rate < 4.0e9)) return false;
    return AudioDevices::SetRate(device, static_cast<UInt32>(rate + 0.5));
}

void SetFormatChannels(AudioStreamBasicDescription& format, UInt32 channels) {
    format.mChannelsPerFrame = channels;
    const UInt32 bytes = format.mBitsPerChannel / 8;
    // Non-interleaved buffers hold one channel each, so a frame there is a single sample: 4 bytes
    // at 32 bits, against 32 bytes for eight interleaved channels.
    format.mBytesPerFrame = (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) ? bytes : bytes * channels;
    format.mBytesPerPacket = format.mBytesPerFrame;
}

std::string DeviceUIDText(CFStringRef uid) { return Utf8Of(uid); }

CFStringRef CopyDeviceUID(AudioDeviceID device) {
    AudioDeviceInfo info;
    if (!AudioDevices::Info(device, info)) return nullptr;
    // Null when the device has no info; otherwise a newly created string that the caller must
    // release.
    return CFStringCreateWithCString(nullptr, info.uid.c_str(), kCFStringEncodingUTF8);
}

}  // namespace CCoreAudio
