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

// Moves the data up behind the lead, which keeps a copy of the first bytes.
bool AddLead(Handle block, Size dataBytes) {
    if (UInt64(dataBytes) + kLeadBytes > kLargestHandle) return false;  // no handle holds it
    SetHandleSize(block, dataBytes + kLeadBytes);
    if (MemError() != noErr) return false;
    BlockMoveData(*block, *block + kLeadBytes, dataBytes);
    std::memset(*block, 0, kLeadBytes);
    std::memcpy(*block, *block + kLeadBytes, static_cast<std::size_t>(std::min<Size>(dataBytes, kLeadBytes)));
    return true;
}

}  // namespace

Handle ToEngineBlock(Handle data, int bytesPerSample, bool bigEndian, bool offsetBinary) {
    const Size size = GetHandleSize(data);
    const std::size_t count = static_cast<std::size_t>(size) / static_cast<std::size_t>(bytesPerSample);
    if (bytesPerSample > 1 || offsetBinary) {
        Normalise(reinterpret_cast<UInt8*>(*data), count, bytesPerSample, bigEndian && bytesPerSample > 1,
                  offsetBinary);
    }
    if (!AddLead(data, size)) {
        DisposeHandle(data);
        return nullptr;
    }
    return data;
}

Handle SoundResourceBlock(const UInt8* stored, int storedChannels, int keptChannels,
                          int bytesPerSample, UInt32 frames) {
    const std::size_t width = static_cast<std::size_t>(bytesPerSample);
    const std::size_t frameIn = width * static_cast<std::size_t>(storedChannels);
    const std::size_t frameOut = width * static_cast<std::size_t>(keptChannels);
    if (UInt64(frameOut) * frames + kLeadBytes > kLargestHandle) return nullptr;
    const Size dataBytes = static_cast<Size>(frameOut * frames);
    Handle block = NewHandle(dataBytes);
    if (block == nullptr) return nullptr;
    UInt8* out = reinterpret_cast<UInt8*>(*block);
    for (UInt32 f = 0; f < frames; ++f) std::memcpy(out + f * frameOut, stored + f * frameIn, frameOut);
    Normalise(out, frameOut * frames / width, bytesPerSample, bytesPerSample > 1, bytesPerSample == 1);
    if (!AddLead(block, dataBytes)) {
        DisposeHandle(block);
        return nullptr;
    }
    return block;
}

}  // namespace samples
