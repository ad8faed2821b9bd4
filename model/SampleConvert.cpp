#include "model/SampleConvert.h"

#include <algorithm>
#include <cstring>

#include "platform/carbon/MacMemory.h"

namespace samples {
namespace {

// Reverses the bytes of each 16-bit sample, eight bytes at a time (the
// commonest conversion: big-endian 16-bit files; it runs over every sample
// of every load).
void Swap16(UInt8* bytes, std::size_t count) {
    constexpr UInt64 kLowBytes = 0x00FF00FF00FF00FFull;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        UInt64 word;
        std::memcpy(&word, bytes + 2 * i, sizeof word);
        word = ((word & kLowBytes) << 8) | ((word >> 8) & kLowBytes);
        std::memcpy(bytes + 2 * i, &word, sizeof word);
    }
    for (; i < count; ++i) std::swap(bytes[2 * i], bytes[2 * i + 1]);
}

// Native order and sign for one run of samples.
void Normalise(UInt8* bytes, std::size_t count, int width, bool bigEndian, bool offsetBinary) {
    if (width == 2 && bigEndian && !offsetBinary) {
        Swap16(bytes, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        UInt8* sample = bytes + i * static_cast<std::size_t>(width);
        if (bigEndian) std::reverse(sample, sample + width);
        if (offsetBinary) sample[width - 1] ^= 0x80;  // the sign bit of the top byte
    }
}

// The lead in front of dataBytes of samples: a copy of the first bytes.
void FillLeadBytes(UInt8* block, std::size_t dataBytes) {
    std::memset(block, 0, kLeadBytes);
    std::memcpy(block, block + kLeadBytes, std::min<std::size_t>(dataBytes, kLeadBytes));
}

}  // namespace

void ConvertSamples(UInt8* samples, std::size_t bytes, int bytesPerSample, bool bigEndian, bool offsetBinary) {
    if (bytesPerSample > 1 || offsetBinary) {
        Normalise(samples, bytes / static_cast<std::size_t>(bytesPerSample), bytesPerSample,
                  bigEndian && bytesPerSample > 1, offsetBinary);
    }
}

void FillLead(Handle block) {
    FillLeadBytes(reinterpret_cast<UInt8*>(*block), static_cast<std::size_t>(GetHandleSize(block)) - kLeadBytes);
}

void MakeEngineBlock(Handle block, int bytesPerSample, bool bigEndian, bool offsetBinary) {
    ConvertSamples(reinterpret_cast<UInt8*>(*block) + kLeadBytes,
                   static_cast<std::size_t>(GetHandleSize(block)) - kLeadBytes, bytesPerSample, bigEndian,
                   offsetBinary);
    FillLead(block);
}

Handle SoundResourceBlock(const UInt8* stored, int storedChannels, int keptChannels,
                          int bytesPerSample, UInt32 frames) {
    const std::size_t width = static_cast<std::size_t>(bytesPerSample);
    const std::size_t frameIn = width * static_cast<std::size_t>(storedChannels);
    const std::size_t frameOut = width * static_cast<std::size_t>(keptChannels);
    if (UInt64(frameOut) * frames + kLeadBytes > kLargestHandle) return nullptr;  // no handle holds it
    const std::size_t dataBytes = frameOut * frames;
    Handle block = NewHandle(static_cast<Size>(dataBytes + kLeadBytes));
    if (block == nullptr) return nullptr;
    UInt8* out = reinterpret_cast<UInt8*>(*block) + kLeadBytes;
    for (UInt32 f = 0; f < frames; ++f) std::memcpy(out + f * frameOut, stored + f * frameIn, frameOut);
    Normalise(out, dataBytes / width, bytesPerSample, bytesPerSample > 1, bytesPerSample == 1);
    FillLeadBytes(out - kLeadBytes, dataBytes);
    return block;
}

}  // namespace samples
