// A tiny music device for testing the framework and the test host: no input,
// two stereo output buses, a "Level" parameter and a "Fail" switch that makes
// rendering throw. A note-on on an even channel sounds on bus 0, on an odd
// channel on bus 1, as a constant velocity / 127 x level from its frame on; a
// note-off silences the bus. Its saved state's "data" is the level as four
// big-endian bytes of its float bits.
#pragma once

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "platform/ausdk/AUSDK.h"
#include "platform/carbon/Endian.h"

// Queued events and bus values live in the instance, so a note keeps sounding across render calls
// until a later event on a channel of the same parity silences it.
class TinyMusicDevice : public ausdk::MusicDeviceBase {
public:
    enum : AudioUnitParameterID { kLevel = 0, kFail = 1 };
    // GetPropertyInfo treats the whole range from kPropertyGain to kPropertyFrameworkError as the
    // device's own.
    enum : AudioUnitPropertyID { kPropertyGain = 64500, kPropertyThrows = 64501, kPropertyFrameworkError = 64502 };
    // In one buffer, events beyond this count are dropped by HandleMidiEvent.
    static constexpr std::size_t kMaxEvents = 128;

    // Both parameters are given their defaults here, so the reads of kLevel and kFail in Render
    // and SaveState find values.
    explicit TinyMusicDevice(ComponentInstance instance) : MusicDeviceBase(instance, 0, 2) {
        CreateElements();
        Globals()->SetParameter(kLevel, 1.0f);
        Globals()->SetParameter(kFail, 0.0f);
    }

    OSStatus Version() override { return 0x00010203; }

    // A mono format passes the framework's format check and is caught only here, because every
    // output bus must be stereo.
    OSStatus Initialize() override {
        for (UInt32 bus = 0; bus < NumberOfOutputs(); ++bus)
            if (GetOutput(bus)->GetStreamFormat().mChannelsPerFrame != 2) return kAudioUnitErr_FormatNotSupported;
        return noErr;
    }

    // A null list asks only for the count, which is 2 in the global scope.
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* list, UInt32& count) override {
        if (scope != kAudioUnitScope_Global) return MusicDeviceBase::GetParameterList(scope, list, count);
        count = 2;
        if (list) {
            list[0] = kLevel;
            list[1] = kFail;
        }
        return noErr;
    }

    // Only kLevel and kFail in the global scope are answered here. Any higher ID or any other
    // scope goes to the base, which refuses ID 7 in the tests.
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override {
        if (scope != kAudioUnitScope_Global || id > kFail) return MusicDeviceBase::GetParameterInfo(scope, id, info);
        std::strcpy(info.name, id == kLevel ? "Level" : "Fail");
        info.cfNameString = id == kLevel ? CFSTR("Level") : CFSTR("Fail");
        info.unit = id == kLevel ? kAudioUnitParameterUnit_Generic : kAudioUnitParameterUnit_Boolean;
        info.minValue = 0;
        info.maxValue = 1;
        info.defaultValue = id == kLevel ? 1 : 0;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                     kAudioUnitParameterFlag_HasCFNameString;
        return noErr;
    }

    // kPropertyGain: 8 bytes (a Float64), writable. kPropertyThrows: setting it
    // throws a C++ exception; kPropertyFrameworkError: the framework's exception.
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                             Boolean& writable) override {
        // All three custom IDs report an 8-byte writable value, so the framework's size checks
        // apply to each of them before SetProperty runs.
        if (id < kPropertyGain || id > kPropertyFrameworkError)
            return MusicDeviceBase::GetPropertyInfo(id, scope, element, size, writable);
        size = sizeof(Float64);
        writable = true;
        return noErr;
    }
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override {
        if (id != kPropertyGain) return MusicDeviceBase::GetProperty(id, scope, element, data);
        // The framework has already refused buffers smaller than the 8 bytes that GetPropertyInfo
        // reported.
        std::memcpy(data, &mGain, sizeof mGain);
        return noErr;
    }
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size) override {
        // The framework turns both throws into result codes: a std exception becomes the
        // unhandled-exception code, and an LException becomes the code it carries.
        if (id == kPropertyThrows) throw std::runtime_error("property fault");
        if (id == kPropertyFrameworkError) LException::Throw(fnfErr);
        if (id != kPropertyGain) return MusicDeviceBase::SetProperty(id, scope, element, data, size);
        std::memcpy(&mGain, data, sizeof mGain);
        // Notifies the registered property listeners before the set returns.
        PropertyChanged(id, scope, element);
        return noErr;
    }

    // The single channel configuration is no inputs and two outputs, which is why the info size is
    // 4.
    UInt32 SupportedNumChannels(const AUChannelInfo** info) override {
        static const AUChannelInfo kStereoOut[] = {{0, 2}};
        if (info) *info = kStereoOut;
        return 1;
    }
    UInt32 GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* descs) override {
        descs[0] = {kAudioUnitCarbonViewComponentType, FourCC("Tiny"), FourCC("Test"), 0, 0};
    }

    // The note number is ignored; only status, channel, velocity and frame offset are queued, and
    // events past kMaxEvents are dropped.
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8, UInt8 velocity, UInt32 frame) override {
        if (mEventCount < kMaxEvents) mEvents[mEventCount++] = {status, channel, velocity, frame};
        return noErr;
    }

    // For each frame, applies every queued event due at that frame, then writes each bus's current
    // value into every buffer of that bus. Level is read once per call, so a level change affects
    // only notes that start afterwards.
    OSStatus Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32 frames) override {
        renderCount.fetch_add(1, std::memory_order_relaxed);
        AudioUnitParameterValue level = 1, fail = 0;
        Globals()->GetParameter(kLevel, level);
        Globals()->GetParameter(kFail, fail);
        // Writes 99 into bus 0 and then throws, so a test can see whether the framework hands the
        // partly written buffer to the host.
        if (fail > 0.5f) {
            static_cast<float*>(GetOutput(0)->GetBufferList().mBuffers[0].mData)[0] = 99.0f;  // must not reach the host
            throw std::runtime_error("render fault");
        }
        for (UInt32 i = 0; i < frames; ++i) {
            for (std::size_t k = 0; k < mEventCount; ++k) {
                const Event& e = mEvents[k];
                if (e.frame != i) continue;
                // Any status other than 0x90, or a velocity of 0, silences the bus; the channel's
                // parity picks the bus.
                bool on = e.status == 0x90 && e.velocity > 0;
                mBusValue[e.channel % 2] = on ? e.velocity / 127.0f * level : 0.0f;
            }
            for (UInt32 bus = 0; bus < 2; ++bus) {
                AudioBufferList& list = GetOutput(bus)->GetBufferList();
                for (UInt32 c = 0; c < list.mNumberBuffers; ++c)
                    static_cast<float*>(list.mBuffers[c].mData)[i] = mBusValue[bus];
            }
        }
        // Events beyond this buffer move to the next one.
        std::size_t kept = 0;
        // Events at or past the end of this buffer are kept, with their frames shifted back by its
        // length, so an event at 600 in a 512-frame buffer is kept at 88. Events inside the buffer
        // are dropped once used.
        for (std::size_t k = 0; k < mEventCount; ++k)
            if (mEvents[k].frame >= frames) mEvents[kept++] = {mEvents[k].status, mEvents[k].channel,
                                                               mEvents[k].velocity, mEvents[k].frame - frames};
        mEventCount = kept;
        return noErr;
    }

    // Stores the level's float bits big-endian, so the four data bytes are the same on either host
    // byte order, then wraps them in class info under the name Tiny.
    OSStatus SaveState(CFPropertyListRef* out) override {
        if (out == nullptr) return kAudioUnitErr_InvalidParameter;
        AudioUnitParameterValue level = 1;
        Globals()->GetParameter(kLevel, level);
        UInt32 bits;
        std::memcpy(&bits, &level, sizeof bits);
        UInt8 bytes[4];
        endian::StoreBE32(bytes, bits);
        CFDataRef data = CFDataCreate(nullptr, bytes, sizeof bytes);
        *out = MakeClassInfo(1, CFSTR("Tiny"), data);
        CFRelease(data);
        return noErr;
    }

    OSStatus RestoreState(CFPropertyListRef state) override {
        // The base restore checks the state first. Only then is the data read, and data that is
        // absent or not 4 bytes long leaves the level unchanged.
        if (OSStatus result = MusicDeviceBase::RestoreState(state); result != noErr) return result;
        CFDataRef data = ClassInfoData(state);
        if (data == nullptr || CFDataGetLength(data) != 4) return kAudioUnitErr_InvalidPropertyValue;
        UInt32 bits = endian::LoadBE32(CFDataGetBytePtr(data));
        AudioUnitParameterValue level;
        std::memcpy(&level, &bits, sizeof level);
        Globals()->SetParameter(kLevel, level);
        return noErr;
    }

    // Counts Render calls, and tests read it through the fixture's Device().
    std::atomic<int> renderCount{0};

private:
    // frame is an offset within the current buffer and is rebased after each Render.
    struct Event {
        UInt8 status, channel, velocity;
        UInt32 frame;
    };
    Event mEvents[kMaxEvents]{};
    std::size_t mEventCount = 0;
    // Holds the current output value of bus 0 and bus 1, kept between calls.
    float mBusValue[2] = {0, 0};
    // Read and written only through kPropertyGain; Render does not use it.
    Float64 mGain = 1.0;
};

// A unit whose construction fails, to test that opening reports it.
class FailingMusicDevice : public ausdk::MusicDeviceBase {
public:
    // Throws during construction, and the entry point must report this as memFullErr and hand back
    // no unit.
    explicit FailingMusicDevice(ComponentInstance instance) : MusicDeviceBase(instance, 0, 1) {
        throw std::bad_alloc();
    }
};
