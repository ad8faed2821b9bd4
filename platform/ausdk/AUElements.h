// Scopes and elements of a unit. Every element keeps parameter values; input
// and output elements (buses) also keep a stream format and, while the unit
// is initialised, buffers for the largest slice, so that rendering never
// allocates.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "AUTypes.h"

namespace ausdk {

// Buffers of one bus: one run of floats per channel, made off the render
// thread, handed out as a buffer list for a slice of any length up to the most.
class AUBufferList {
public:
    void Allocate(UInt32 channels, UInt32 maxFrames);
    void Deallocate();
    // Points each buffer at its run and sets its size for `frames` frames
    // (clamped to the allocated length). Never allocates.
    AudioBufferList& PrepareBuffer(UInt32 frames);
    AudioBufferList& GetBufferList() { return *List(); }
    UInt32 Channels() const { return mChannels; }
    UInt32 MaxFrames() const { return mMaxFrames; }

private:
    AudioBufferList* List() { return reinterpret_cast<AudioBufferList*>(mListStorage.data()); }
    std::vector<std::uint64_t> mListStorage;  // aligned storage for the variable-length list
    std::vector<Float32> mSamples;
    UInt32 mChannels = 0;
    UInt32 mMaxFrames = 0;
};

class AUElement {
public:
    virtual ~AUElement() = default;
    // kAudioUnitErr_InvalidParameter for an ID this element does not have.
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& value) const;
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);  // adds unknown IDs
    bool HasParameter(AudioUnitParameterID id) const;
    std::vector<AudioUnitParameterID> ParameterIDs() const;

private:
    mutable std::mutex mMutex;  // parameters are set and read from host threads, not while rendering
    std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>> mParameters;
};

class AUIOElement : public AUElement {
public:
    AUIOElement() : mFormat(CanonicalStreamFormat(44100.0, 2)) {}
    const AudioStreamBasicDescription& GetStreamFormat() const { return mFormat; }
    void SetStreamFormat(const AudioStreamBasicDescription& format) { mFormat = format; }
    AUBufferList& Buffers() { return mBuffers; }
    AudioBufferList& PrepareBuffer(UInt32 frames) { return mBuffers.PrepareBuffer(frames); }
    AudioBufferList& GetBufferList() { return mBuffers.GetBufferList(); }  // as last prepared

private:
    AudioStreamBasicDescription mFormat;
    AUBufferList mBuffers;
};

class AUScope {
public:
    explicit AUScope(AudioUnitScope scope) : mScope(scope) {}
    AudioUnitScope Scope() const { return mScope; }
    UInt32 Count() const { return static_cast<UInt32>(mElements.size()); }
    void Add(std::unique_ptr<AUElement> element) { mElements.push_back(std::move(element)); }
    // Null for an element number this scope does not have.
    AUElement* Element(AudioUnitElement element) const {
        return element < mElements.size() ? mElements[element].get() : nullptr;
    }
    AUIOElement* IOElement(AudioUnitElement element) const { return dynamic_cast<AUIOElement*>(Element(element)); }

private:
    AudioUnitScope mScope;
    std::vector<std::unique_ptr<AUElement>> mElements;
};

}  // namespace ausdk
