/*
 * Implements the shared behaviour of a unit: the entry point's selector dispatch, the scopes and
 * their elements, stream formats, parameters, standard properties, property listeners, class-info
 * state, and rendering. Host calls arrive in ComponentDispatch. Property and parameter calls go
 * through ResultOf, which turns the OSStatus that GetScope, GetElement and IOElementFor throw for
 * an unknown scope or element into a returned result. DoInitialize allocates output buffers, and
 * DoUninitialize frees them. DoRender renders every output bus once per time stamp and hands each
 * bus the host pulls its share. Formats and the slice size can be set only while the unit is not
 * initialised.
 */
#include "AUBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/corefoundation/CFNumber.h"

namespace ausdk {
namespace {

// Runs a step that reports unknown scopes and elements by throwing their
// result code, and returns that code instead.
template <class Step>
OSStatus ResultOf(Step step) {
    // Only an exception of type OSStatus is caught here; any other exception leaves the step and
    // reaches the caller.
    try {
        return step();
    } catch (OSStatus result) {
        return result;
    }
}

// Writes sizeof(T) bytes into the host's buffer. Callers first make sure the buffer holds at least
// the property's info size.
template <class T>
void Put(void* out, const T& value) {
    std::memcpy(out, &value, sizeof value);  // the host's buffer need not be aligned
}

// Reads sizeof(T) bytes from the host's data without needing alignment. SetPropertyOrThrow checks
// inDataSize against the property's info size before any Take runs.
template <class T>
T Take(const void* in) {
    T value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// Accepts only 32-bit little-endian non-interleaved float PCM, one frame per packet, 1 to
// kMostChannelsPerBus channels, and a finite rate in (0, 1e6]. Because each non-interleaved buffer
// holds one channel, bytes per frame and per packet must be 4. For example, 48000 Hz stereo
// non-interleaved float passes, while the same stream interleaved, with mBytesPerFrame 8, fails.
bool IsSupportedFormat(const AudioStreamBasicDescription& f) {
    return std::isfinite(f.mSampleRate) && f.mSampleRate > 0 && f.mSampleRate <= 1.0e6 &&
           f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
           (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) && !(f.mFormatFlags & kAudioFormatFlagIsBigEndian) &&
           f.mBitsPerChannel == 32 && f.mBytesPerFrame == sizeof(Float32) &&
           f.mBytesPerPacket == sizeof(Float32) && f.mFramesPerPacket == 1 && f.mChannelsPerFrame >= 1 &&
           f.mChannelsPerFrame <= AUBase::kMostChannelsPerBus;
}

// The dictionary retains the number through the CFType value callbacks, so releasing our reference
// leaves the dictionary as its only owner.
void SetNumber(CFMutableDictionaryRef dict, CFStringRef key, SInt32 value) {
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(dict, key, number);
    CFRelease(number);
}

}  // namespace

// With a null instance the description stays zeroed, so class-info dictionaries then carry type,
// subtype and manufacturer 0.
AUBase::AUBase(ComponentInstance instance, UInt32 numInputs, UInt32 numOutputs)
    : mComponentInstance(instance), mInitialInputs(numInputs), mInitialOutputs(numOutputs) {
    if (instance) mDescription = instance->description;
}

// Can be called more than once: the flag makes later calls do nothing. The global scope always
// gets exactly one element. The input and output scopes get the counts given to the constructor.
void AUBase::CreateElements() {
    if (mElementsCreated) return;
    mGlobal.Add(std::make_unique<AUElement>());
    for (UInt32 i = 0; i < mInitialInputs; ++i) mInput.Add(std::make_unique<AUIOElement>());
    for (UInt32 i = 0; i < mInitialOutputs; ++i) mOutput.Add(std::make_unique<AUIOElement>());
    mElementsCreated = true;
}

// The throw is meant for ResultOf or the entry point, which turn it into a result code; callers
// outside those paths must catch it.
AUScope& AUBase::GetScope(AudioUnitScope scope) {
    switch (scope) {
    case kAudioUnitScope_Global: return mGlobal;
    case kAudioUnitScope_Input: return mInput;
    case kAudioUnitScope_Output: return mOutput;
    default: throw OSStatus{kAudioUnitErr_InvalidScope};
    }
}

AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element) {
    AUElement* found = GetScope(scope).Element(element);
    if (found == nullptr) throw OSStatus{kAudioUnitErr_InvalidElement};
    return found;
}

// The global scope stands for output bus 0 whatever element is asked. For example, (Global, 5)
// resolves to output 0. Scopes other than input, output and global throw InvalidScope, and a
// missing bus throws InvalidElement.
AUIOElement* AUBase::IOElementFor(AudioUnitScope scope, AudioUnitElement element) {
    if (scope == kAudioUnitScope_Global) {
        scope = kAudioUnitScope_Output;
        element = 0;
    }
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output) throw OSStatus{kAudioUnitErr_InvalidScope};
    AUIOElement* io = GetScope(scope).IOElement(element);
    if (io == nullptr) throw OSStatus{kAudioUnitErr_InvalidElement};
    return io;
}

const AudioStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope, AudioUnitElement element) {
    return IOElementFor(scope, element)->GetStreamFormat();
}

// The answer to the can-do selector. Selectors not listed here, MIDI ones included, report 0
// unless a subclass overrides this.
bool AUBase::HandlesSelector(SInt16 selector) {
    switch (selector) {
    case kComponentOpenSelect: case kComponentCloseSelect: case kComponentCanDoSelect: case kComponentVersionSelect:
    case kAudioUnitInitializeSelect: case kAudioUnitUninitializeSelect: case kAudioUnitGetPropertyInfoSelect:
    case kAudioUnitGetPropertySelect: case kAudioUnitSetPropertySelect: case kAudioUnitGetParameterSelect:
    case kAudioUnitSetParameterSelect: case kAudioUnitResetSelect: case kAudioUnitAddPropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerSelect: case kAudioUnitRenderSelect:
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return true;
    default:
        return false;
    }
}

// The property and parameter selectors share argument positions 0 to 2 (id, scope, element), so
// these are read once before the switch. Selectors such as Reset, CanDo and Render ignore them and
// read their own positions.
OSStatus AUBase::ComponentDispatch(const ComponentParameters& p) {
    auto id = UnpackArg<UInt32>(p, 0);
    auto scope = UnpackArg<AudioUnitScope>(p, 1);
    auto element = UnpackArg<AudioUnitElement>(p, 2);
    switch (p.what) {
    case kComponentVersionSelect:
        return Version();
    case kComponentCanDoSelect:
        return HandlesSelector(UnpackArg<SInt16>(p, 0)) ? 1 : 0;
    case kAudioUnitInitializeSelect:
        return DoInitialize();
    case kAudioUnitUninitializeSelect:
        return DoUninitialize();
    case kAudioUnitGetPropertyInfoSelect: {
        UInt32 size = 0;
        Boolean writable = false;
        OSStatus result = DispatchGetPropertyInfo(id, scope, element, size, writable);
        // Each out pointer is written only on success and only when the host passed one, so null
        // pointers are allowed.
        if (result == noErr) {
            if (auto* outSize = UnpackArg<UInt32*>(p, 3)) *outSize = size;
            if (auto* outWritable = UnpackArg<Boolean*>(p, 4)) *outWritable = writable;
        }
        return result;
    }
    case kAudioUnitGetPropertySelect:
        return DispatchGetProperty(id, scope, element, UnpackArg<void*>(p, 3), UnpackArg<UInt32*>(p, 4));
    case kAudioUnitSetPropertySelect:
        return DispatchSetProperty(id, scope, element, UnpackArg<const void*>(p, 3), UnpackArg<UInt32>(p, 4));
    case kAudioUnitGetParameterSelect: {
        auto* outValue = UnpackArg<AudioUnitParameterValue*>(p, 3);
        if (outValue == nullptr) return paramErr;
        return GetParameter(id, scope, element, *outValue);
    }
    case kAudioUnitSetParameterSelect:
        return SetParameter(id, scope, element, UnpackArg<Float32>(p, 3), UnpackArg<UInt32>(p, 4));
    case kAudioUnitResetSelect:
        return Reset(UnpackArg<AudioUnitScope>(p, 0), UnpackArg<AudioUnitElement>(p, 1));
    case kAudioUnitAddPropertyListenerSelect:
        return AddPropertyListener(id, UnpackArg<AudioUnitPropertyListenerProc>(p, 1), UnpackArg<void*>(p, 2));
    case kAudioUnitRemovePropertyListenerSelect:
        return RemovePropertyListener(id, UnpackArg<AudioUnitPropertyListenerProc>(p, 1), nullptr, false);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return RemovePropertyListener(id, UnpackArg<AudioUnitPropertyListenerProc>(p, 1), UnpackArg<void*>(p, 2), true);
    case kAudioUnitRenderSelect:
        return DoRender(UnpackArg<AudioUnitRenderActionFlags*>(p, 0), UnpackArg<const AudioTimeStamp*>(p, 1),
                        UnpackArg<UInt32>(p, 2), UnpackArg<UInt32>(p, 3), UnpackArg<AudioBufferList*>(p, 4));
    default:
        // Every selector not listed goes to the music-device hook, which in the base refuses with
        // badComponentSelector.
        return MusicDeviceDispatch(p);
    }
}

// --- Lifecycle ---

void AUBase::AllocateBuffers() {
    // Buffers are sized from each output bus's current format and the slice size. Both are fixed
    // while initialised, so these buffers stay valid until DoUninitialize.
    for (UInt32 bus = 0; bus < mOutput.Count(); ++bus) {
        AUIOElement* out = GetOutput(bus);
        out->Buffers().Allocate(out->GetStreamFormat().mChannelsPerFrame, mMaxFramesPerSlice);
    }
}

// Buffers are allocated before the unit's Initialize runs, and freed again if it fails, so a
// failed initialise leaves no buffers behind.
OSStatus AUBase::DoInitialize() {
    if (IsInitialized()) return noErr;
    AllocateBuffers();
    OSStatus result = Initialize();
    if (result != noErr) {
        for (UInt32 bus = 0; bus < mOutput.Count(); ++bus) GetOutput(bus)->Buffers().Deallocate();
        return result;
    }
    // Forgets the last rendered stamp so the first render after initialising always runs Render,
    // even at a repeated sample time.
    mRendered = false;
    // Release ordering publishes the buffers allocated above to a render thread that reads the
    // flag with acquire in IsInitialized.
    mInitialized.store(true, std::memory_order_release);
    return noErr;
}

OSStatus AUBase::DoUninitialize() {
    if (!IsInitialized()) return noErr;
    // The flag is cleared before Cleanup and deallocation, so any DoRender that checks it
    // afterwards returns kAudioUnitErr_Uninitialized.
    mInitialized.store(false, std::memory_order_release);
    Cleanup();
    for (UInt32 bus = 0; bus < mOutput.Count(); ++bus) GetOutput(bus)->Buffers().Deallocate();
    return noErr;
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

// --- Rendering ---

void AUBase::SilenceOutputs(UInt32 frames) {
    // Zeroes the full byte size that PrepareBuffer set for the frame count on every output bus,
    // not only the bus being pulled.
    for (UInt32 bus = 0; bus < mOutput.Count(); ++bus) {
        AudioBufferList& list = GetOutput(bus)->PrepareBuffer(frames);
        for (UInt32 c = 0; c < list.mNumberBuffers; ++c)
            std::memset(list.mBuffers[c].mData, 0, list.mBuffers[c].mDataByteSize);
    }
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList* ioData) {
    // The checks run in this order: null arguments, initialisation, slice size, bus, buffer count,
    // then buffer sizes.
    if (ioActionFlags == nullptr || timeStamp == nullptr || ioData == nullptr) return paramErr;
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    // Keeping frames within mMaxFramesPerSlice (at most 65536) keeps the byte count below from
    // overflowing and keeps the frames within the allocated buffers.
    if (frames > mMaxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
    AUIOElement* out = GetOutput(bus);
    if (out == nullptr) return kAudioUnitErr_InvalidElement;
    UInt32 channels = out->Buffers().Channels();
    // For example, 512 frames need 2048 bytes per channel buffer. A host buffer with non-null data
    // and only 1024 bytes is refused with paramErr.
    UInt32 bytes = frames * sizeof(Float32);
    // The host must pass exactly one buffer per channel of this bus, matching the non-interleaved
    // layout.
    if (ioData->mNumberBuffers != channels) return paramErr;
    for (UInt32 c = 0; c < channels; ++c) {
        const AudioBuffer& b = ioData->mBuffers[c];
        if (b.mData != nullptr && b.mDataByteSize < bytes) return paramErr;  // too small for the frames asked
    }

    // The unit renders all its buses once per time stamp; other buses pulled
    // for the same stamp get what it rendered.
    if (!mRendered || timeStamp->mSampleTime != mLastSampleTime || frames != mLastFrames) {
        // Every bus is prepared for this frame count before Render, as Render's contract requires,
        // even when the host pulls only one bus.
        for (UInt32 b = 0; b < mOutput.Count(); ++b) GetOutput(b)->PrepareBuffer(frames);
        // Render works on a copy, so flags it sets are not passed back to the host.
        AudioUnitRenderActionFlags flags = *ioActionFlags;
        // No exception may leave the render thread. Any exception becomes
        // kAUBaseErr_UnhandledException, and the outputs are silenced below.
        try {
            mLastRenderResult = Render(flags, *timeStamp, frames);
        } catch (...) {
            mLastRenderResult = kAUBaseErr_UnhandledException;
        }
        // After a failure every bus carries silence, and the same failing result is returned to
        // each bus pulled for this stamp.
        if (mLastRenderResult != noErr) SilenceOutputs(frames);
        mRendered = true;
        mLastSampleTime = timeStamp->mSampleTime;
        mLastFrames = frames;
    }

    // Fetches this bus's list for the frame count. Its channel buffers now hold what Render wrote,
    // or silence.
    AudioBufferList& rendered = out->PrepareBuffer(frames);
    for (UInt32 c = 0; c < channels; ++c) {
        AudioBuffer& b = ioData->mBuffers[c];
        // A host that passes null data gets a pointer into the unit's own buffer instead of a
        // copy.
        if (b.mData == nullptr) b.mData = rendered.mBuffers[c].mData;  // the host takes our buffer
        else std::memcpy(b.mData, rendered.mBuffers[c].mData, bytes);
        b.mNumberChannels = 1;
        b.mDataByteSize = bytes;
    }
    return mLastRenderResult;
}

// Silencing the outputs is the only thing the base render does.
OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32 frames) {
    SilenceOutputs(frames);
    return noErr;
}

// --- Parameters ---

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& outValue) {
    // An unknown scope or element becomes a returned result instead of an exception.
    return ResultOf([&] { return GetElement(scope, element)->GetParameter(id, outValue); });
}

// The buffer offset is ignored, so the value applies at once.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32) {
    return ResultOf([&] {
        GetElement(scope, element)->SetParameter(id, value);
        return noErr;
    });
}

// outCount is zeroed first, so a failed call reports no parameters. Only element 0 of the scope is
// consulted. A scope without an element 0 gives count 0 and noErr.
OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount) {
    outCount = 0;
    // Scope values above output are refused here. Among the others, GetScope still throws for a
    // value it has no case for.
    if (scope > kAudioUnitScope_Output) return kAudioUnitErr_InvalidScope;
    AUElement* first = GetScope(scope).Element(0);
    std::vector<AudioUnitParameterID> ids = first ? first->ParameterIDs() : std::vector<AudioUnitParameterID>{};
    outCount = static_cast<UInt32>(ids.size());
    if (outList) std::memcpy(outList, ids.data(), ids.size() * sizeof(AudioUnitParameterID));
    return noErr;
}

// The base describes no parameter, so every info request fails.
OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

// --- Properties ---

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&) {
    // The base adds no property of its own; these three are hooks for units with extra properties.
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32) {
    return kAudioUnitErr_InvalidProperty;
}

// A count of 0 makes the SupportedNumChannels property report InvalidProperty.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = nullptr;
    return 0;
}

// These three wrappers are the non-throwing entry points: a thrown scope or element error comes
// back as the result.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32& outDataSize, Boolean& outWritable) {
    return ResultOf([&] { return GetPropertyInfoOrThrow(id, scope, element, outDataSize, outWritable); });
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData, UInt32* ioDataSize) {
    return ResultOf([&] { return GetPropertyOrThrow(id, scope, element, outData, ioDataSize); });
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* inData, UInt32 inDataSize) {
    return ResultOf([&] { return SetPropertyOrThrow(id, scope, element, inData, inDataSize); });
}

// Answers size and writability for the standard properties and hands every other id to
// GetPropertyInfo. Calls whose result is discarded, such as IOElementFor and GetScope, are there
// only to throw for an unknown scope or element.
OSStatus AUBase::GetPropertyInfoOrThrow(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                        UInt32& outDataSize, Boolean& outWritable) {
    auto globalOnly = [&] {
        if (scope != kAudioUnitScope_Global) throw OSStatus{kAudioUnitErr_InvalidScope};
    };
    // Defaults to read-only, so a case that does not set writability answers false.
    outWritable = false;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        globalOnly();
        outDataSize = sizeof(CFPropertyListRef);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_SampleRate:
        // For example, the sample rate of input bus 3 on a unit with two inputs throws
        // InvalidElement here.
        IOElementFor(scope, element);
        outDataSize = sizeof(Float64);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_ParameterList: {
        UInt32 count = 0;
        OSStatus result = GetParameterList(scope, nullptr, count);
        // For example, five parameters report 20 bytes.
        outDataSize = count * sizeof(AudioUnitParameterID);
        return result;
    }
    case kAudioUnitProperty_ParameterInfo:
        // Only the scope is checked, because the element carries other information for this
        // property.
        GetScope(scope);
        outDataSize = sizeof(AudioUnitParameterInfo);
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        IOElementFor(scope, element);
        outDataSize = sizeof(AudioStreamBasicDescription);
        outWritable = StreamFormatWritable(scope, element);
        return noErr;
    case kAudioUnitProperty_ElementCount:
        GetScope(scope);
        outDataSize = sizeof(UInt32);
        return noErr;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        globalOnly();
        outDataSize = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        globalOnly();
        UInt32 count = SupportedNumChannels(nullptr);
        // A unit that accepts any configuration does not have this property at all.
        if (count == 0) return kAudioUnitErr_InvalidProperty;
        outDataSize = count * sizeof(AUChannelInfo);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        globalOnly();
        outDataSize = sizeof(UInt32);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_GetUIComponentList:
        // With no custom UI components, the id falls through to the unit's own GetPropertyInfo.
        if (UInt32 count = GetNumCustomUIComponents(); count > 0) {
            outDataSize = count * sizeof(ComponentDescription);
            return noErr;
        }
        break;
    default:
        break;
    }
    return GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

// Uses the info answer for both validation and the size, so a property unknown to the info path is
// never read.
OSStatus AUBase::GetPropertyOrThrow(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                    void* outData, UInt32* ioDataSize) {
    if (ioDataSize == nullptr) return paramErr;
    UInt32 size = 0;
    Boolean writable = false;
    OSStatus result = DispatchGetPropertyInfo(id, scope, element, size, writable);
    if (result != noErr) return result;
    // A null data pointer is a size query: only the size is reported.
    if (outData == nullptr) {
        *ioDataSize = size;
        return noErr;
    }
    // A buffer smaller than the property's size is refused before anything is written.
    if (*ioDataSize < size) return kAudioUnitErr_InvalidPropertyValue;

    switch (id) {
    case kAudioUnitProperty_ClassInfo: {
        CFPropertyListRef state = nullptr;
        result = SaveState(&state);
        // The pointer itself is written, and the new dictionary becomes the caller's to release.
        if (result == noErr) Put(outData, state);
        break;
    }
    case kAudioUnitProperty_SampleRate:
        Put(outData, IOElementFor(scope, element)->GetStreamFormat().mSampleRate);
        break;
    case kAudioUnitProperty_ParameterList: {
        // Fills a local list sized from the info answer. The count and the size reported are
        // recomputed from what actually came back.
        UInt32 count = size / sizeof(AudioUnitParameterID);
        std::vector<AudioUnitParameterID> ids(count);
        result = GetParameterList(scope, ids.data(), count);
        count = std::min<UInt32>(count, static_cast<UInt32>(ids.size()));
        std::memcpy(outData, ids.data(), count * sizeof(AudioUnitParameterID));
        size = count * sizeof(AudioUnitParameterID);
        break;
    }
    case kAudioUnitProperty_ParameterInfo: {
        AudioUnitParameterInfo info{};
        result = GetParameterInfo(scope, element, info);
        if (result == noErr) Put(outData, info);
        break;
    }
    case kAudioUnitProperty_StreamFormat:
        Put(outData, IOElementFor(scope, element)->GetStreamFormat());
        break;
    case kAudioUnitProperty_ElementCount:
        Put(outData, GetScope(scope).Count());
        break;
    case kAudioUnitProperty_Latency:
        Put(outData, GetLatency());
        break;
    case kAudioUnitProperty_TailTime:
        Put(outData, GetTailTime());
        break;
    case kAudioUnitProperty_SupportedNumChannels: {
        const AUChannelInfo* infos = nullptr;
        UInt32 count = SupportedNumChannels(&infos);
        // Copies no more than the size that the info answer reported and the buffer was checked
        // against.
        if (infos) std::memcpy(outData, infos, std::min<std::size_t>(count * sizeof(AUChannelInfo), size));
        break;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        Put(outData, mMaxFramesPerSlice);
        break;
    case kAudioUnitProperty_GetUIComponentList:
        if (UInt32 count = GetNumCustomUIComponents(); count > 0) {
            std::vector<ComponentDescription> descs(count);
            GetUIComponentDescs(descs.data());
            std::memcpy(outData, descs.data(), count * sizeof(ComponentDescription));
            break;
        }
        // A unit with no custom UI components answers this id through its own GetProperty.
        [[fallthrough]];
    default:
        result = GetProperty(id, scope, element, outData);
        break;
    }
    // The reported size comes from the info answer, or for the parameter list from the recomputed
    // size. It is written only on success.
    if (result == noErr) *ioDataSize = size;
    return result;
}

// The info answer decides whether the property is writable and how many bytes it needs before any
// data is read.
OSStatus AUBase::SetPropertyOrThrow(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                    const void* inData, UInt32 inDataSize) {
    if (inData == nullptr) return paramErr;
    UInt32 size = 0;
    Boolean writable = false;
    OSStatus result = DispatchGetPropertyInfo(id, scope, element, size, writable);
    if (result != noErr) return result;
    if (!writable) return kAudioUnitErr_PropertyNotWritable;
    // Shorter data than the property holds would be read past its end.
    if (inDataSize < size) return kAudioUnitErr_InvalidPropertyValue;

    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        return RestoreState(Take<CFPropertyListRef>(inData));
    case kAudioUnitProperty_SampleRate:
        return SetSampleRateProperty(scope, element, Take<Float64>(inData));
    case kAudioUnitProperty_StreamFormat:
        return SetStreamFormatProperty(scope, element, Take<AudioStreamBasicDescription>(inData));
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        auto frames = Take<UInt32>(inData);
        // The range is 1 to kMostFramesPerSlice. The value is checked before the initialised
        // state, so an out-of-range value reports InvalidPropertyValue even while initialised.
        if (frames == 0 || frames > kMostFramesPerSlice) return kAudioUnitErr_InvalidPropertyValue;
        if (IsInitialized()) return kAudioUnitErr_Initialized;
        // The new size takes effect at the next DoInitialize, when AllocateBuffers uses it.
        mMaxFramesPerSlice = frames;
        PropertyChanged(id, scope, element);
        return noErr;
    }
    default:
        // Other writable properties, the unit's own among them, reach SetProperty with the host's
        // full data size.
        return SetProperty(id, scope, element, inData, inDataSize);
    }
}

// The bus lookup throws first, then the format is checked, then the initialised state. Listeners
// hear only of the StreamFormat property, not of SampleRate.
OSStatus AUBase::SetStreamFormatProperty(AudioUnitScope scope, AudioUnitElement element,
                                         const AudioStreamBasicDescription& format) {
    AUIOElement* io = IOElementFor(scope, element);
    if (!IsSupportedFormat(format)) return kAudioUnitErr_FormatNotSupported;
    if (IsInitialized()) return kAudioUnitErr_Initialized;
    io->SetStreamFormat(format);
    PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
    return noErr;
}

// Only the rate of the bus's current format changes, so the whole format must still pass. For
// example, rates of 0 or 2e6 are refused. Listeners hear only of SampleRate.
OSStatus AUBase::SetSampleRateProperty(AudioUnitScope scope, AudioUnitElement element, Float64 rate) {
    AUIOElement* io = IOElementFor(scope, element);
    AudioStreamBasicDescription format = io->GetStreamFormat();
    format.mSampleRate = rate;
    if (!IsSupportedFormat(format)) return kAudioUnitErr_FormatNotSupported;
    if (IsInitialized()) return kAudioUnitErr_Initialized;
    io->SetStreamFormat(format);
    PropertyChanged(kAudioUnitProperty_SampleRate, scope, element);
    return noErr;
}

// --- Listeners ---

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData) {
    // Duplicates are not merged: each registration is stored and called separately.
    if (proc == nullptr) return paramErr;
    std::lock_guard lock(mListenerMutex);
    mListeners.push_back({id, proc, userData});
    return noErr;
}

// Removes every matching registration and succeeds even when none matched. Without matchUserData,
// every registration with this id and proc goes, whatever its user data.
OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                        bool matchUserData) {
    std::lock_guard lock(mListenerMutex);
    std::erase_if(mListeners, [&](const Listener& l) {
        return l.id == id && l.proc == proc && (!matchUserData || l.userData == userData);
    });
    return noErr;
}

bool AUBase::IsListenedTo(AudioUnitPropertyID id) {
    std::lock_guard lock(mListenerMutex);
    return std::any_of(mListeners.begin(), mListeners.end(), [id](const Listener& l) { return l.id == id; });
}

// The matching listeners are copied under the lock. A listener that an earlier one removes during
// this call is still called, because the copy was made first.
void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    std::vector<Listener> toCall;
    {
        std::lock_guard lock(mListenerMutex);
        for (const Listener& l : mListeners)
            if (l.id == id) toCall.push_back(l);
    }
    // Called outside the lock so that a listener may add or remove listeners.
    for (const Listener& l : toCall) l.proc(l.userData, mComponentInstance, id, scope, element);
}

// --- State ---

CFMutableDictionaryRef AUBase::MakeClassInfo(SInt32 version, CFStringRef name, CFDataRef data) const {
    // The caller owns the returned dictionary. The four-character component codes are stored as
    // SInt32.
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    SetNumber(dict, CFSTR("version"), version);
    SetNumber(dict, CFSTR("type"), static_cast<SInt32>(mDescription.componentType));
    SetNumber(dict, CFSTR("subtype"), static_cast<SInt32>(mDescription.componentSubType));
    SetNumber(dict, CFSTR("manufacturer"), static_cast<SInt32>(mDescription.componentManufacturer));
    if (name) CFDictionarySetValue(dict, CFSTR("name"), name);
    if (data) CFDictionarySetValue(dict, CFSTR("data"), data);
    return dict;
}

// The returned data is not retained, so it is valid only as long as the dictionary holds it.
CFDataRef AUBase::ClassInfoData(CFPropertyListRef classInfo) {
    if (CFGetTypeID(classInfo) != CFDictionaryGetTypeID()) return nullptr;
    CFTypeRef data = CFDictionaryGetValue(static_cast<CFDictionaryRef>(classInfo), CFSTR("data"));
    return CFGetTypeID(data) == CFDataGetTypeID() ? static_cast<CFDataRef>(data) : nullptr;
}

OSStatus AUBase::SaveState(CFPropertyListRef* outData) {
    if (outData == nullptr) return kAudioUnitErr_InvalidParameter;
    *outData = MakeClassInfo(0, CFSTR("Untitled"), nullptr);
    return noErr;
}

// The base keeps no state of its own: it accepts a class-info dictionary that
// names this kind of unit (or names none) and refuses anything else.
OSStatus AUBase::RestoreState(CFPropertyListRef data) {
    if (CFGetTypeID(data) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    auto dict = static_cast<CFDictionaryRef>(data);
    const std::pair<CFStringRef, OSType> identity[] = {
        {CFSTR("type"), mDescription.componentType},
        {CFSTR("subtype"), mDescription.componentSubType},
        {CFSTR("manufacturer"), mDescription.componentManufacturer},
    };
    for (const auto& [key, expected] : identity) {
        // A missing key is allowed. Only a present value that is not a number, or that names
        // another unit, is refused.
        auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(dict, key));
        if (number == nullptr) continue;
        SInt64 value = 0;
        // Read as SInt64 and cut to 32 bits, so codes stored as negative SInt32 compare correctly.
        // For example, 0x80000001 saved as -2147483647 reads back as -2147483647, and the cast
        // gives 0x80000001 again.
        if (CFGetTypeID(number) != CFNumberGetTypeID() || !CFNumberGetValue(number, kCFNumberSInt64Type, &value) ||
            static_cast<UInt32>(value) != expected)
            return kAudioUnitErr_InvalidPropertyValue;
    }
    return noErr;
}

}  // namespace ausdk
