/*
 * Reads an AIFF or AIFC file's format, sound data and sustain loop through the chunk lookups of
 * CFormChunkFile. The common and instrument chunks are parsed once from big-endian bytes into
 * host-order records and cached; a ckID of all ones means not read. Only a successful parse fills
 * a cache, so a failing lookup is tried again on each call. The format getters answer from the
 * cached common chunk. The frame count and the sample read both clip the common chunk's frame
 * count to what the sound data bytes, found by LocateSoundData, can hold.
 */
#include "foundation/samplefiles/CAIFF.h"

#include <algorithm>

#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

namespace {

// Matches the all-ones ckID that CommonChunk and InstrumentChunk start with.
constexpr OSType kNotRead = 0xFFFFFFFF;
// Data bytes of the fixed records; a shorter chunk counts as missing.
constexpr UInt32 kCommonBytesAIFF = 18;
constexpr UInt32 kCommonBytesAIFC = 22;
constexpr UInt32 kInstrumentBytes = 20;
constexpr UInt32 kSoundDataFields = 8;  // offset and block size

// Three big-endian 16-bit fields: the play mode, then the begin and end marker ids.
AIFFLoop LoadLoop(const UInt8* p) {
    AIFFLoop loop;
    loop.playMode = static_cast<SInt16>(endian::LoadBE16(p));
    loop.beginLoop = static_cast<SInt16>(endian::LoadBE16(p + 2));
    loop.endLoop = static_cast<SInt16>(endian::LoadBE16(p + 4));
    return loop;
}

// Frees a chunk handle when it goes out of scope.
struct ChunkHolder {
    Handle h = nullptr;
    ~ChunkHolder() { DisposeHandle(h); }
};

}  // namespace

CAIFF::CAIFF(const FSSpec& spec, SampleFileFailures::Receiver failures) : CFormChunkFile(spec, failures) {}

OSType CAIFF::GetFileType() { return FourCC("AIFF"); }

OSErr CAIFF::GetCommonChunk(CommonChunk* common) {
    if (commonCache.ckID != kNotRead) {
        *common = commonCache;
        return noErr;
    }
    UInt32 form = 0;
    // An AIFC common chunk is four bytes longer because of its compression type, so the form type
    // decides the minimum size: 18 or 22 data bytes.
    const bool isAIFC = GetFormatType(&form) == noErr && form == FourCC("AIFC");
    ChunkHolder chunk;
    OSErr err = ReadFormSubChunk(FourCC("COMM"), &chunk.h);
    if (err != noErr) return err;
    if (ChunkHandleDataBytes(chunk.h) < (isAIFC ? kCommonBytesAIFC : kCommonBytesAIFF))
        return kChunkNotFound;
    const UInt8* p = ChunkHandleData(chunk.h);
    CommonChunk read;
    read.ckID = ChunkHandleID(chunk.h);
    read.ckSize = ChunkHandleSize(chunk.h);
    read.numChannels = static_cast<SInt16>(endian::LoadBE16(p));
    read.numSampleFrames = endian::LoadBE32(p + 2);
    read.sampleSize = static_cast<SInt16>(endian::LoadBE16(p + 6));
    // The rate stays as its ten stored bytes, an 80-bit extended value.
    std::copy(p + 8, p + 18, read.sampleRate.bytes);
    read.compressionType = isAIFC ? endian::LoadBE32(p + 18) : FourCC("NONE");
    commonCache = read;
    *common = commonCache;
    return noErr;
}

OSErr CAIFF::GetChannels(SInt16* channels) {
    CommonChunk common;
    OSErr err = GetCommonChunk(&common);
    if (err == noErr) *channels = common.numChannels;
    return err;
}

OSErr CAIFF::GetSampleBits(SInt16* bits) {
    CommonChunk common;
    OSErr err = GetCommonChunk(&common);
    if (err == noErr) *bits = common.sampleSize;
    return err;
}

OSErr CAIFF::GetSampleRate(Float80* rate) {
    CommonChunk common;
    OSErr err = GetCommonChunk(&common);
    *rate = err == noErr ? common.sampleRate : DoubleToFloat80(-1.0);
    return err;
}

UInt32 CAIFF::FramesInData(const CommonChunk& common, UInt64 dataBytes) const {
    // A negative channel count is taken as zero before the data bytes are turned into frames.
    const UInt32 channels = common.numChannels > 0 ? UInt32(common.numChannels) : 0;
    return std::min(common.numSampleFrames, FramesHeld(dataBytes, channels, common.sampleSize));
}

OSErr CAIFF::GetFrames(UInt32* frames) {
    CommonChunk common;
    OSErr err = GetCommonChunk(&common);
    if (err != noErr) return err;
    UInt64 start = 0, bytes = 0;
    err = LocateSoundData(&start, &bytes);
    // A missing sound data chunk is not an error here: bytes stays 0, and the frame count is
    // limited by that.
    if (err != noErr && err != kChunkNotFound) return err;
    *frames = FramesInData(common, bytes);
    return noErr;
}

OSErr CAIFF::GetInstrumentChunk(InstrumentChunk* instrument) {
    if (instrumentCache.ckID != kNotRead) {
        *instrument = instrumentCache;
        return noErr;
    }
    ChunkHolder chunk;
    OSErr err = ReadFormSubChunk(FourCC("INST"), &chunk.h);
    if (err != noErr) return err;
    if (ChunkHandleDataBytes(chunk.h) < kInstrumentBytes) return kChunkNotFound;
    const UInt8* p = ChunkHandleData(chunk.h);
    InstrumentChunk read;
    read.ckID = ChunkHandleID(chunk.h);
    read.ckSize = ChunkHandleSize(chunk.h);
    // Six single bytes come first, then the gain at offset 6, the sustain loop at 8 and the
    // release loop at 14, 20 bytes in all.
    read.baseFrequency = p[0];
    read.detune = static_cast<SInt8>(p[1]);
    read.lowFrequency = p[2];
    read.highFrequency = p[3];
    read.lowVelocity = p[4];
    read.highVelocity = p[5];
    read.gain = static_cast<SInt16>(endian::LoadBE16(p + 6));
    read.sustainLoop = LoadLoop(p + 8);
    read.releaseLoop = LoadLoop(p + 14);
    instrumentCache = read;
    *instrument = instrumentCache;
    return noErr;
}

OSErr CAIFF::GetMIDIPitch(SInt8* note) {
    InstrumentChunk instrument;
    OSErr err = GetInstrumentChunk(&instrument);
    *note = err == noErr ? static_cast<SInt8>(instrument.baseFrequency) : SInt8(-1);
    return err;
}

OSErr CAIFF::GetLoop(UInt32* start, UInt32* end) {
    *start = 0;
    *end = 0;
    InstrumentChunk instrument;
    OSErr err = GetInstrumentChunk(&instrument);
    if (err != noErr) return err;
    ChunkHolder markers;
    err = ReadFormSubChunk(FourCC("MARK"), &markers.h);
    if (err != noErr) return err;
    const AIFFLoop& loop = instrument.sustainLoop;
    // A play mode of 0 is success with both ends left at 0, but only after the instrument and
    // marker chunks have both been found.
    if (loop.playMode == 0) return noErr;

    // The walk trusts neither the marker count nor the name lengths: it stops at
    // the end of the chunk's data.
    const UInt8* p = ChunkHandleData(markers.h);
    const UInt32 size = ChunkHandleDataBytes(markers.h);
    bool foundBegin = false, foundEnd = false;
    if (size >= 2) {
        const UInt16 count = endian::LoadBE16(p);
        UInt32 at = 2;
        for (UInt16 i = 0; i < count && at + 7 <= size; ++i) {
            const SInt16 id = static_cast<SInt16>(endian::LoadBE16(p + at));
            const UInt32 position = endian::LoadBE32(p + at + 2);
            const UInt32 nameLength = p[at + 6];
            // Each marker is an id (2 bytes), a position (4 bytes) and a name whose length byte
            // and text are padded to an even count. A 4-character name takes 7 + 4 + 1 = 12 bytes;
            // a 5-character name takes 7 + 5 + 0 = 12.
            const UInt32 markerBytes = 7 + nameLength + ((nameLength & 1) ? 0 : 1);
            if (at + 7 + nameLength > size) break;  // the name runs past the chunk
            if (id == loop.beginLoop) {
                *start = position;
                foundBegin = true;
            }
            // The end marker's position is the first frame after the loop, so markers at 1000 and
            // 5000 give start 1000 and end 4999.
            if (id == loop.endLoop) {
                *end = position - 1;
                foundEnd = true;
            }
            at += markerBytes;
        }
    }
    // Both markers must be found; the alert shows 0 as its number.
    if (!foundBegin || !foundEnd) {
        DoError("CAIFF::GetLoop - Loop marker not found"_p, noErr);
        return kChunkNotFound;
    }
    return noErr;
}

OSErr CAIFF::GetCompression(UInt32* compression) {
    UInt32 form = 0;
    // A plain AIFF form answers NONE without reading the common chunk.
    if (GetFormatType(&form) == noErr && form == FourCC("AIFF")) {
        *compression = FourCC("NONE");
        return noErr;
    }
    CommonChunk common;
    OSErr err = GetCommonChunk(&common);
    if (err == noErr) *compression = common.compressionType;
    return err;
}

OSErr CAIFF::LocateSoundData(UInt64* start, UInt64* bytes) {
    UInt64 header = 0, fileEnd = 0;
    // The 4 skips the FORM's type field; header becomes the file offset of the SSND chunk's
    // header.
    OSErr err = GetSubChunkOffsetFromStart(FourCC("FORM"), FourCC("SSND"), 4, &header);
    if (err != noErr) return err;
    UInt8 fields[16];
    // The 16 bytes are the id, size, offset and block size; a file too short to hold them counts
    // as having no sound data.
    err = ReadBytes(fields, sizeof fields);
    if (err == eofErr) return kChunkNotFound;
    if (err == noErr) err = GetEOF64(refNum, &fileEnd);
    if (err != noErr) return err;
    const UInt32 size = endian::LoadBE32(fields + 4);
    if (size < kSoundDataFields) return kChunkNotFound;
    // The offset field skips padding that some writers put before the first frame.
    *start = header + 16 + endian::LoadBE32(fields + 8);
    // Example: an SSND at 100 with size 1008 and offset 0 gives start 116 and end 1116 (or the
    // file end, if that comes first), which is 1000 bytes. A start at or past the end gives 0
    // bytes.
    const UInt64 end = std::min(header + 8 + UInt64(size), fileEnd);
    *bytes = end > *start ? end - *start : 0;
    return noErr;
}

OSErr CAIFF::GetDataOffset(UInt64* offset) {
    UInt64 bytes = 0;
    return LocateSoundData(offset, &bytes);
}

OSErr CAIFF::GetSampleData(Handle* out, int firstChannel, int lastChannel, UInt32 firstFrame,
                           UInt32 lastFrame, UInt32 leadBytes) {
    *out = nullptr;
    CommonChunk common;
    // A reversed frame range or an unreadable common chunk fails with *out still null.
    if (firstFrame > lastFrame || GetCommonChunk(&common) != noErr) return kChunkNotFound;
    UInt64 start = 0, bytes = 0;
    OSErr err = LocateSoundData(&start, &bytes);
    if (err != noErr) return err;
    const SampleLayout layout{common.numChannels > 0 ? UInt32(common.numChannels) : 0,
                              common.sampleSize, FramesInData(common, bytes)};
    return ReadSampleFrames(out, start, layout, firstChannel, lastChannel, firstFrame, lastFrame,
                            {"CAIFF::GetSampleData - File Positioning Error"_p,
                             "CAIFF::GetSampleData - Handle Creation Error - possibly out of memory"_p,
                             "CAIFF::GetSampleData - Read Error"_p, "CAIFF: Error allocating memory."_p},
                            leadBytes);
}
