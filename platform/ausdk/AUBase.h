// The base of every unit: scopes and elements, stream formats, parameters,
// properties (info, get, set) with synchronous listeners, state through the
// class-info property, and rendering that runs the unit once per time stamp
// however many output buses the host pulls.
//
// Threads: the host calls Render (and MIDI) on its render thread, everything
// else on other threads. Formats, the slice size and the buffers change only
// while the unit is not initialised, so rendering reads them without a lock.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "AUComponent.h"
#include "AUElements.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFData.h"

namespace ausdk {

class AUBase {
public:
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;
    static constexpr UInt32 kMostFramesPerSlice = 1 << 16;
    static constexpr UInt32 kMostChannelsPerBus = 64;

    AUBase(ComponentInstance instance, UInt32 numInputs, UInt32 numOutputs);
    virtual ~AUBase() = default;
    AUBase(const AUBase&) = delete;
    AUBase& operator=(const AUBase&) = delete;

    // Called by the entry point after construction and before destruction.
    virtual void PostConstructor() { CreateElements(); }
    virtual void PreDestructor() {}

    // Answers one selector of the entry point (all but open and close). May
    // throw; the entry point turns exceptions into results.
    OSStatus ComponentDispatch(const ComponentParameters& params);

    // --- What units override ---
    virtual OSStatus Version() { return 0; }
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
    // Properties other than the standard ones.
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffset);
    // With a null list, only the count.
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& outInfo);
    // Renders every output bus for this time stamp into the buses' buffers
    // (each already prepared for `frames` frames). Must not allocate or lock.
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 frames);
    // The class-info dictionary: a new object for the caller; RestoreState
    // gets the host's object and must not keep it unretained.
    virtual OSStatus SaveState(CFPropertyListRef* outData);
    virtual OSStatus RestoreState(CFPropertyListRef data);
    virtual UInt32 GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(ComponentDescription*) {}
    virtual bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return true; }
    // The supported channel configurations; 0 when any is accepted.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    virtual Float64 GetLatency() { return 0; }
    virtual Float64 GetTailTime() { return 0; }

    // --- What units use ---
    void CreateElements();
    AUScope& GetScope(AudioUnitScope scope);  // throws kAudioUnitErr_InvalidScope
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);  // throws for an unknown one
    AUElement* Globals() { return mGlobal.Element(0); }
    AUIOElement* GetOutput(UInt32 bus) { return mOutput.IOElement(bus); }  // null for no such bus
    AUIOElement* GetInput(UInt32 bus) { return mInput.IOElement(bus); }
    UInt32 NumberOfOutputs() const { return mOutput.Count(); }
    // The format of an input or output bus; the global scope answers output bus 0's.
    const AudioStreamBasicDescription& GetStreamFormat(AudioUnitScope scope, AudioUnitElement element);
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    const AudioComponentDescription& GetComponentDescription() const { return mDescription; }
    ComponentInstance GetComponentInstance() const { return mComponentInstance; }
    // Calls every listener of the property, synchronously, on this thread.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // Whether anyone listens for the property now.
    bool IsListenedTo(AudioUnitPropertyID id);

    // The standard dispatch (also for units that set properties on themselves).
    // These, and the base class's parameter calls, return errors, never throw.
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData, UInt32* ioDataSize);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);

    // The class-info dictionary with the unit's type, subtype and manufacturer,
    // and the given version, name and (when not null) data.
    CFMutableDictionaryRef MakeClassInfo(SInt32 version, CFStringRef name, CFDataRef data) const;
    // The "data" entry of a class-info dictionary, or null when there is none.
    static CFDataRef ClassInfoData(CFPropertyListRef classInfo);

    OSStatus DoInitialize();
    OSStatus DoUninitialize();
    OSStatus DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                      UInt32 frames, AudioBufferList* ioData);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                    bool matchUserData);

protected:
    // Music devices answer the MIDI selectors; plain units refuse them.
    virtual OSStatus MusicDeviceDispatch(const ComponentParameters&) { return badComponentSelector; }
    virtual bool HandlesSelector(SInt16 selector);

private:
    struct Listener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };

    OSStatus GetPropertyInfoOrThrow(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                    UInt32& outDataSize, Boolean& outWritable);
    OSStatus GetPropertyOrThrow(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                void* outData, UInt32* ioDataSize);
    OSStatus SetPropertyOrThrow(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                const void* inData, UInt32 inDataSize);
    OSStatus SetStreamFormatProperty(AudioUnitScope scope, AudioUnitElement element,
                                     const AudioStreamBasicDescription& format);
    OSStatus SetSampleRateProperty(AudioUnitScope scope, AudioUnitElement element, Float64 rate);
    AUIOElement* IOElementFor(AudioUnitScope scope, AudioUnitElement element);
    void AllocateBuffers();
    void SilenceOutputs(UInt32 frames);

    ComponentInstance mComponentInstance;
    AudioComponentDescription mDescription{};
    UInt32 mInitialInputs;
    UInt32 mInitialOutputs;
    bool mElementsCreated = false;
    AUScope mGlobal{kAudioUnitScope_Global};
    AUScope mInput{kAudioUnitScope_Input};
    AUScope mOutput{kAudioUnitScope_Output};
    std::atomic<bool> mInitialized{false};
    UInt32 mMaxFramesPerSlice = kDefaultMaxFramesPerSlice;

    // The render thread's own record of what it rendered last.
    bool mRendered = false;
    Float64 mLastSampleTime = 0;
    UInt32 mLastFrames = 0;
    OSStatus mLastRenderResult = noErr;

    std::mutex mListenerMutex;
    std::vector<Listener> mListeners;
};

}  // namespace ausdk
