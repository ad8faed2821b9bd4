/*
 * Builds the canonical float stream format and implements bus buffers and element parameters.
 * AUBufferList::Allocate sizes a word-aligned list header and one contiguous block of samples,
 * then PrepareBuffer points each channel's buffer at its own run of maxFrames floats, so later
 * calls only rewrite sizes and pointers. AUElement keeps its parameters as a list of ID/value
 * pairs behind one mutex; every lookup is linear, and SetParameter appends any ID it does not
 * find.
 */
#include "AUElements.h"

#include <algorithm>

// Because the format is packed and non-interleaved, each buffer carries one channel, so a frame
// and a packet are both a single 4-byte Float32.
AudioStreamBasicDescription CanonicalStreamFormat(Float64 sampleRate, UInt32 channels) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsCanonicalNonInterleaved;
    f.mBytesPerPacket = sizeof(Float32);
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = sizeof(Float32);
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return f;
}

namespace ausdk {

void AUBufferList::Allocate(UInt32 channels, UInt32 maxFrames) {
    // Rounds the list's byte size up to whole 64-bit words so the storage is aligned for the
    // pointers inside the list; for example, 20 bytes gives (20 + 7) / 8 = 3 words.
    std::size_t words = (AudioBufferListSize(channels) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    mListStorage.assign(words, 0);
    mSamples.assign(static_cast<std::size_t>(channels) * maxFrames, 0.0f);
    mChannels = channels;
    mMaxFrames = maxFrames;
    PrepareBuffer(maxFrames);
}

void AUBufferList::Deallocate() {
    // Keeps room for a list header with no buffers, so GetBufferList still returns a valid list
    // after deallocation.
    mListStorage.assign(AudioBufferListSize(0) / sizeof(std::uint64_t) + 1, 0);
    mSamples.clear();
    mSamples.shrink_to_fit();
    mChannels = 0;
    mMaxFrames = 0;
}

AudioBufferList& AUBufferList::PrepareBuffer(UInt32 frames) {
    if (mListStorage.empty()) Deallocate();  // a list of no buffers, so callers always get one
    // With the clamp, asking for 1024 frames from a 512-frame allocation sets every buffer to 512
    // frames, which is 2048 bytes.
    frames = std::min(frames, mMaxFrames);
    AudioBufferList* list = List();
    list->mNumberBuffers = mChannels;
    for (UInt32 c = 0; c < mChannels; ++c) {
        AudioBuffer& b = list->mBuffers[c];
        b.mNumberChannels = 1;
        b.mDataByteSize = frames * sizeof(Float32);
        // Channel c starts c * mMaxFrames floats into the block whatever `frames` is, so buffer
        // addresses stay the same from one slice to the next.
        b.mData = mSamples.data() + static_cast<std::size_t>(c) * mMaxFrames;
    }
    return *list;
}

OSStatus AUElement::GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& value) const {
    std::lock_guard lock(mMutex);
    for (const auto& [key, v] : mParameters) {
        if (key == id) {
            value = v;
            return noErr;
        }
    }
    return kAudioUnitErr_InvalidParameter;
}

void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
    std::lock_guard lock(mMutex);
    for (auto& [key, v] : mParameters) {
        if (key == id) {
            v = value;
            return;
        }
    }
    mParameters.emplace_back(id, value);
}

bool AUElement::HasParameter(AudioUnitParameterID id) const {
    std::lock_guard lock(mMutex);
    return std::any_of(mParameters.begin(), mParameters.end(), [&](const auto& p) { return p.first == id; });
}

std::vector<AudioUnitParameterID> AUElement::ParameterIDs() const {
    std::lock_guard lock(mMutex);
    std::vector<AudioUnitParameterID> ids;
    for (const auto& p : mParameters) ids.push_back(p.first);
    return ids;
}

}  // namespace ausdk
