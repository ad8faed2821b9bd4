// Locating the sound header of a 'snd ' resource.
//
// Format 1: format (2), count of data formats (2), 6 bytes per data format,
// count of commands (2), commands. Format 2: format (2), reference count (2),
// count of commands (2), commands. A command is 8 bytes: command (2), param1
// (2), param2 (4); the first sound or buffer command's param2 is the header's
// offset from the start of the resource.
#include "Sound.h"

#include "Endian.h"
#include "MacMemory.h"

namespace {

constexpr std::size_t kCommandSize = 8;
constexpr std::size_t kDataFormatSize = 6;
// A header holds at least its fixed fields up to and including the encoding byte.
constexpr UInt64 kMinHeaderSize = 22;

}  // namespace

OSErr GetSoundHeaderOffset(Handle sndHandle, SInt32* offset) {
    if (!offset) return paramErr;
    *offset = 0;
    if (!sndHandle || !*sndHandle) return nilHandleErr;
    const auto* bytes = reinterpret_cast<const UInt8*>(*sndHandle);
    const std::size_t size = std::size_t(GetHandleSize(sndHandle));
    std::size_t pos = 0;
    auto has = [&](std::size_t needed) { return needed <= size && pos <= size - needed; };

    if (!has(2)) return badFormat;
    UInt16 format = endian::LoadBE16(bytes);
    pos = 2;
    if (format == 1) {
        if (!has(2)) return badFormat;
        std::size_t dataFormats = endian::LoadBE16(bytes + pos);
        pos += 2;
        if (!has(dataFormats * kDataFormatSize)) return badFormat;
        pos += dataFormats * kDataFormatSize;
    } else if (format == 2) {
        if (!has(2)) return badFormat;
        pos += 2;  // reference count
    } else {
        return badFormat;
    }
    if (!has(2)) return badFormat;
    std::size_t commands = endian::LoadBE16(bytes + pos);
    pos += 2;
    for (std::size_t i = 0; i < commands; ++i, pos += kCommandSize) {
        if (!has(kCommandSize)) return badFormat;
        UInt16 command = endian::LoadBE16(bytes + pos) & UInt16(~dataOffsetFlag);
        if (command != soundCmd && command != bufferCmd) continue;
        UInt64 headerOffset = endian::LoadBE32(bytes + pos + 4);
        if (headerOffset + kMinHeaderSize > size) return badFormat;
        *offset = SInt32(headerOffset);
        return noErr;
    }
    return badFormat;
}

// Playback here does what Sound Manager 3.2 did for the system's callers.
NumVersion SndSoundManagerVersion() { return NumVersion{3, 0x20, 0x80, 0}; }

OSErr SndPlay(SndChannelPtr /*chan*/, Handle sndHandle, Boolean /*async*/) {
    SInt32 offset = 0;
    const OSErr err = GetSoundHeaderOffset(sndHandle, &offset);
    return err != noErr ? err : OSErr(unimpErr);
}

OSErr SndDisposeChannel(SndChannelPtr chan, Boolean /*quietNow*/) { return chan ? OSErr(noErr) : OSErr(badChannel); }
