/*
 * Validates a sound header at an offset inside a resource's bytes and copies its fields into a
 * SoundHeaderInfo. The 22-byte common part is read for every encoding. The encoding byte then
 * picks where the channel, frame and sample-size fields lie. For standard and extended headers,
 * the sample data those fields count must fit in the bytes after the header. info is written only
 * on success, so a failing call leaves the caller's struct as it was.
 */
#include "foundation/samplefiles/SoundHeader.h"

#include "platform/carbon/Endian.h"
#include "platform/carbon/Sound.h"

namespace {

constexpr UInt32 kCommonHeaderBytes = 22;
constexpr UInt32 kExtendedHeaderBytes = 64;

}  // namespace

OSErr ReadSoundHeader(const UInt8* resource, UInt32 size, UInt32 headerOffset, SoundHeaderInfo* info) {
    // Testing headerOffset > size first keeps size - headerOffset from wrapping around.
    if (headerOffset > size || size - headerOffset < kCommonHeaderBytes) return badFormat;
    const UInt8* h = resource + headerOffset;
    const UInt32 room = size - headerOffset;
    SoundHeaderInfo read;
    read.encoding = h[20];
    read.baseFrequency = h[21];
    read.sampleRate = endian::LoadBE32(h + 8);
    read.loopStart = endian::LoadBE32(h + 12);
    read.loopEnd = endian::LoadBE32(h + 16);

    UInt64 headerBytes = 0, samples = 0, bytesPerSample = 1;
    switch (read.encoding) {
        case stdSH:  // one channel of 8-bit offset-binary samples
            read.channels = 1;
            read.frames = endian::LoadBE32(h + 4);
            read.sampleBits = 8;
            headerBytes = kCommonHeaderBytes;
            samples = read.frames;
            break;
        case extSH:
            if (room < kExtendedHeaderBytes) return badFormat;
            read.channels = endian::LoadBE32(h + 4);
            read.frames = endian::LoadBE32(h + 22);
            read.sampleBits = endian::LoadBE16(h + 48);
            headerBytes = kExtendedHeaderBytes;
            samples = UInt64(read.channels) * read.frames;  // below 2^64
            bytesPerSample = (read.sampleBits + 7u) / 8u;
            break;
        case cmpSH:  // only the common part is read
            *info = read;
            return noErr;
        default:
            return kUnknownSoundEncoding;
    }
    // Division keeps the check free of overflow, whatever the counts say.
    if (bytesPerSample != 0 && samples > (room - headerBytes) / bytesPerSample) return badFormat;
    read.sampleOffset = headerOffset + static_cast<UInt32>(headerBytes);
    read.sampleBytes = static_cast<UInt32>(samples * bytesPerSample);
    *info = read;
    return noErr;
}
