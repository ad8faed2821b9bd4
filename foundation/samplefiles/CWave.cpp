/*
 * Reads WAVE files through the RIFF chunk reader it extends. CheckFile checks the form type, and
 * ReadFmt caches the 'fmt ' fields once (fmtRead), which every format, frame and sample accessor
 * calls for before using channels and bits. Load16 follows bigEndianSizes and Load32 the base's
 * LoadSize, so fields are read in the file's byte order. The 'smpl' accessors read its fixed
 * fields and loop records, and SetPitch overwrites the unity note in place.
 */
#include "foundation/samplefiles/CWave.h"

#include <algorithm>

#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

namespace {

constexpr UInt32 kFmtBytes = 16;
// WAVE_FORMAT_EXTENSIBLE: the real encoding is the sub-format GUID after the
// 16 plain bytes, a 2-byte extension size (22) and 6 bytes of valid bits and
// channel mask.
constexpr UInt16 kExtensibleTag = 0xFFFE;
// 40 = the 16 plain bytes, the 2-byte extension size and the 22 extension bytes.
constexpr UInt32 kExtensibleFmtBytes = 40;
constexpr UInt16 kExtensionBytes = 22;
// 24 = 16 plain bytes, 2 bytes of extension size and 6 of valid bits and channel mask.
constexpr UInt32 kSubFormatOffset = 24;
// The last eight bytes every standard sub-format GUID shares; its first four
// bytes hold the plain format tag.
constexpr UInt8 kSubFormatTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr UInt16 kSubFormatData2 = 0x0000;
constexpr UInt16 kSubFormatData3 = 0x0010;
// The loop count sits at offset 28 of these 36 bytes.
constexpr UInt32 kSamplerBytes = 36;  // fixed fields before the loop records
constexpr UInt32 kSampleLoopBytes = 24;
constexpr UInt32 kUnityNoteOffset = 12;

// Disposes the chunk handle on every return path of the method that owns it; h stays null until a
// read fills it.
struct ChunkHolder {
    Handle h = nullptr;
    ~ChunkHolder() { DisposeHandle(h); }
};

}  // namespace

CWave::CWave(const FSSpec& spec, SampleFileFailures::Receiver failures) : CRIFF(spec, failures) {
    // A 'RIFF' file is little-endian in sizes and data; CheckFile switches to
    // big-endian for 'RIFX'.
    bigEndianSizes = 0;
    bigEndianData = 0;
}

UInt16 CWave::Load16(const UInt8* p) const {
    return bigEndianSizes ? endian::LoadBE16(p) : endian::LoadLE16(p);
}

UInt32 CWave::Load32(const UInt8* p) const { return LoadSize(p); }

OSErr CWave::CheckFile() {
    OSErr err = CRIFF::CheckFile();
    if (err != noErr) return err;
    UInt64 mark = 0;
    err = FindChunk(GetRiffID());
    if (err == noErr) err = GetMark(&mark);
    // The 8 bytes skipped are the chunk's ID and size, so the next 4 read are the form type.
    if (err == noErr) err = SetMark(mark + 8);
    if (err != noErr) {
        DoError("CWave::CheckFile - File Positioning Error"_p, err);
        return err;
    }
    UInt8 form[4];
    err = ReadBytes(form, 4);
    if (err == eofErr) {
        DoError("CWave::CheckFile - Unexpected EOF"_p, eofErr);
        return eofErr;
    }
    if (err != noErr) {
        DoError("CWave::CheckFile - Read Error"_p, err);
        return err;
    }
    // A form other than 'WAVE' gives kChunkNotFound without a message.
    return endian::LoadBE32(form) == FourCC("WAVE") ? OSErr(noErr) : OSErr(kChunkNotFound);
}

OSErr CWave::ReadFmt() {
    if (fmtRead) return noErr;
    ChunkHolder chunk;
    if (ReadSubChunk(GetRiffID(), FourCC("fmt "), 4, &chunk.h) != noErr) {
        DoError("CWave::ReadFmt - fmt chunk not found"_p);
        return 1;
    }
    // Fewer than 16 data bytes cannot hold the plain fields read below, so 2 is returned and
    // fmtRead stays unset.
    if (ChunkHandleDataBytes(chunk.h) < kFmtBytes) {
        DoError("CWave::ReadFmt - fmt chunk size mismatch"_p);
        return 2;
    }
    const UInt8* p = ChunkHandleData(chunk.h);
    formatTag = Load16(p);
    channels = Load16(p + 2);
    samplesPerSec = Load32(p + 4);
    avgBytesPerSec = Load32(p + 8);
    blockAlign = Load16(p + 12);
    bitsPerSample = Load16(p + 14);
    // For example, an extensible chunk whose GUID starts with 1 and matches the standard remainder
    // is cached as tag 1, so IsPCM is true.
    if (formatTag == kExtensibleTag) formatTag = SubFormatTag(p, ChunkHandleDataBytes(chunk.h));
    fmtRead = 1;
    return noErr;
}

UInt16 CWave::SubFormatTag(const UInt8* fmt, UInt32 bytes) const {
    // A chunk too short for the GUID, or one declaring fewer than 22 extension bytes, keeps the
    // extensible tag.
    if (bytes < kExtensibleFmtBytes || Load16(fmt + kFmtBytes) < kExtensionBytes) return kExtensibleTag;
    const UInt8* guid = fmt + kSubFormatOffset;
    const UInt32 data1 = Load32(guid);
    // The GUID's first field must fit a 16-bit tag and the rest must match the standard pattern;
    // only then is the first field taken as the tag.
    if (data1 > 0xFFFF || Load16(guid + 4) != kSubFormatData2 || Load16(guid + 6) != kSubFormatData3 ||
        !std::equal(guid + 8, guid + 16, kSubFormatTail))
        return kExtensibleTag;
    return static_cast<UInt16>(data1);
}

// ReadFmt's result is not checked here: after a failure the fields keep their earlier values (0 at
// first), and fmtRead stays unset so the next call tries again.
bool CWave::IsPCM() {
    ReadFmt();
    return formatTag == 1;
}

UInt16 CWave::GetChannels() {
    ReadFmt();
    return channels;
}

UInt32 CWave::GetSampleRate() {
    ReadFmt();
    return samplesPerSec;
}

UInt16 CWave::GetSampleBits() {
    ReadFmt();
    return bitsPerSample;
}

OSErr CWave::LocateData(UInt64* start, UInt64* bytes, bool reportMissing) {
    UInt64 header = 0, fileEnd = 0;
    OSErr err = GetSubChunkOffsetFromStart(GetRiffID(), FourCC("data"), 4, &header);
    if (err != noErr) {
        if (reportMissing) DoError("CWave::GetDataOffset - data chunk not found"_p);
        return kChunkNotFound;
    }
    // The 8 bytes read are taken as the chunk's ID and size; the size is then limited to what lies
    // between the data start and the end of file, so a size of 10000 with 6000 bytes left gives
    // 6000.
    UInt8 fields[8];
    err = ReadBytes(fields, sizeof fields);
    if (err == noErr) err = GetEOF64(refNum, &fileEnd);
    if (err != noErr) {
        DoError("CWave::GetFrames - Read Error"_p, err);
        return err;
    }
    *start = header + 8;
    *bytes = std::min(UInt64(Load32(fields + 4)), fileEnd - *start);
    return noErr;
}

UInt32 CWave::GetFrames() {
    ReadFmt();
    UInt64 start = 0, bytes = 0;
    // A missing 'data' chunk gives 0 frames without a message, since reportMissing is false.
    if (LocateData(&start, &bytes, false) != noErr) return 0;
    // For example, 1000 data bytes of stereo 16-bit audio hold 1000 / (2 × 2) = 250 frames.
    return FramesHeld(bytes, channels, bitsPerSample);
}

OSErr CWave::GetDataOffset(UInt64* offset) {
    UInt64 bytes = 0;
    return LocateData(offset, &bytes, true);
}

OSErr CWave::ReadSamplerChunk(Handle* out) {
    OSErr err = ReadSubChunk(GetRiffID(), FourCC("smpl"), 4, out);
    // A chunk shorter than its 36 fixed bytes is disposed and counts as missing, so callers read
    // the fixed fields without further checks.
    if (err == noErr && ChunkHandleDataBytes(*out) < kSamplerBytes) {
        DisposeHandle(*out);
        *out = nullptr;
        err = kChunkNotFound;
    }
    return err;
}

SInt32 CWave::GetPitch() {
    ChunkHolder chunk;
    if (ReadSamplerChunk(&chunk.h) != noErr) return -1;
    return static_cast<SInt32>(Load32(ChunkHandleData(chunk.h) + kUnityNoteOffset));
}

OSErr CWave::SetPitch(UInt32 note) {
    ChunkHolder chunk;
    UInt64 header = 0;
    OSErr err = ReadSamplerChunk(&chunk.h);
    // The chunk is read first only to learn that it exists and is long enough; its header offset
    // is then needed for the write.
    if (err == noErr) err = GetSubChunkOffsetFromStart(GetRiffID(), FourCC("smpl"), 4, &header);
    if (err != noErr) return err;
    // 8 skips the chunk's ID and size to its data, then 12 more reaches the unity note.
    err = SetMark(header + 8 + kUnityNoteOffset);
    if (err != noErr) return err;
    UInt8 bytes[4];
    StoreSize(bytes, note);
    SInt32 count = 4;
    // Writes 4 bytes at the mark, so it needs the file opened with write permission.
    return FSWrite(refNum, &count, bytes);
}

OSErr CWave::GetLoop(UInt32* start, UInt32* end) {
    *start = 0;
    *end = 0;
    ChunkHolder chunk;
    OSErr err = ReadSamplerChunk(&chunk.h);
    if (err != noErr) return err;
    const UInt8* p = ChunkHandleData(chunk.h);
    // The loop count is not trusted: the walk stops at the end of the chunk's data.
    const UInt32 held = (ChunkHandleDataBytes(chunk.h) - kSamplerBytes) / kSampleLoopBytes;
    const UInt32 count = std::min(Load32(p + 28), held);
    for (UInt32 i = 0; i < count; ++i) {
        const UInt8* loop = p + kSamplerBytes + i * kSampleLoopBytes;
        // Each record's type is at offset 4, with its start and end at 8 and 12; only the first
        // forward loop is used.
        if (Load32(loop + 4) == 0) {  // forward
            *start = Load32(loop + 8);
            *end = Load32(loop + 12);
            break;
        }
    }
    return noErr;
}

OSErr CWave::GetSampleData(Handle* out, int firstChannel, int lastChannel, UInt32 firstFrame,
                           UInt32 lastFrame, UInt32 leadBytes) {
    *out = nullptr;
    // A reversed frame range is refused before any reading.
    if (firstFrame > lastFrame) return kChunkNotFound;
    ReadFmt();
    UInt64 start = 0, bytes = 0;
    OSErr err = LocateData(&start, &bytes, true);
    if (err != noErr) return err;
    // The frame count comes from the clamped data size, so the bounds check sees only the frames
    // the file really holds.
    const SampleLayout layout{channels, bitsPerSample, FramesHeld(bytes, channels, bitsPerSample)};
    return ReadSampleFrames(out, start, layout, firstChannel, lastChannel, firstFrame, lastFrame,
                            {"CWave::GetSampleData - File Positioning Error"_p,
                             "CWave::GetSampleData - Handle Creation Error - possibly out of memory"_p,
                             "CWave::GetSampleData - Read Error"_p, "CWave: Error allocating memory."_p},
                            leadBytes);
}
