// The file level of the SoundFont 2 reader: check, sample data offset, hydra.
#include "foundation/samplefiles/CSoundFont.h"

#include <cstring>

#include "foundation/utilities/StringUtils.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

namespace {

// Bytes of one record in each hydra sub-chunk; ParseSubChunk rejects a sub-chunk whose size is not
// a whole number of these and reads each field at a fixed offset inside a record.
constexpr UInt32 kPresetRecord = 38;
constexpr UInt32 kBagRecord = 4;
constexpr UInt32 kGenRecord = 4;
constexpr UInt32 kInstRecord = 22;
constexpr UInt32 kSampleRecord = 46;

// The set passed to StringKeep in MakeName: letters, digits, space, hyphen, parentheses, '#' and
// '.'.
constexpr auto kNameCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -()#."_p;

}  // namespace

CSoundFont::CSoundFont(const FSSpec& spec, SampleFileFailures::Receiver failures) : CRIFF(spec, failures) {}

CSoundFont::~CSoundFont() = default;

// Sizes and numbers in the file follow bigEndianSizes. Chunk ids and list types are byte strings,
// so they are always loaded with LoadBE32 whatever that flag says.
UInt16 CSoundFont::Load16(const UInt8* p) const {
    return bigEndianSizes ? endian::LoadBE16(p) : endian::LoadLE16(p);
}

UInt32 CSoundFont::Load32(const UInt8* p) const {
    return bigEndianSizes ? endian::LoadBE32(p) : endian::LoadLE32(p);
}

OSErr CSoundFont::CheckFile() {
    // The base check runs first. After that, the four bytes that follow the RIFF chunk's 8-byte id
    // and size must be 'sfbk'. Any other form answers kChunkNotFound with no message, while
    // positioning and read failures go to DoError.
    OSErr err = CRIFF::CheckFile();
    if (err != noErr) return err;
    err = FindChunk(GetRiffID());
    if (err != noErr) return err;
    UInt64 mark = 0;
    err = GetMark(&mark);
    if (err == noErr) err = SetMark(mark + 8);
    if (err != noErr) {
        DoError("CSoundFont::CheckFile - File Positioning Error"_p, err);
        return err;
    }
    UInt8 form[4];
    err = ReadBytes(form, 4);
    if (err == eofErr) {
        DoError("CSoundFont::CheckFile - Unexpected EOF"_p, eofErr);
        return eofErr;
    }
    if (err != noErr) {
        DoError("CSoundFont::CheckFile - Read Error"_p, err);
        return err;
    }
    return endian::LoadBE32(form) == FourCC("sfbk") ? OSErr(noErr) : OSErr(kChunkNotFound);
}

// Walks the chunks inside the RIFF chunk; the mark is left at the header of
// the 'LIST' chunk of that list type. A chunk that would pass the RIFF chunk's
// end ends the walk; odd-sized chunks are followed by their pad byte.
OSErr CSoundFont::FindListSubChunk(UInt32 listType) {
    constexpr auto kReadError = "CSoundFont::FindListSubChunk - Read Error"_p;
    constexpr auto kPositionError = "CSoundFont::FindListSubChunk - File Positioning Error"_p;
    OSErr err = FindChunk(GetRiffID());
    if (err != noErr) return err;
    UInt64 riffStart = 0;
    ChunkHeader riff;
    err = GetMark(&riffStart);
    if (err == noErr) err = ReadHeader(&riff);
    if (err != noErr) {
        DoError(kReadError, err);
        return err;
    }
    // A RIFF chunk of fewer than 5 bytes holds at most its 4-byte form type, so no list can follow
    // it.
    if (riff.size < 5) return kChunkNotFound;
    // riffEnd counts the 8-byte header. The walk starts past that header and the form type.
    // Example: a RIFF chunk at 0 with size 1000 ends at 1008, and its first sub-chunk starts at
    // 12.
    const UInt64 riffEnd = riffStart + 8 + UInt64(riff.size);
    UInt64 position = riffStart + 12;
    // Twelve bytes must fit before the end: id, size and a possible list type.
    while (position + 12 <= riffEnd) {
        err = SetMark(position);
        if (err != noErr) {
            DoError(kPositionError, err);
            return err;
        }
        UInt8 bytes[12];
        err = ReadBytes(bytes, 12);
        if (err != noErr) {
            DoError(kReadError, err);
            return err;
        }
        const UInt32 size = Load32(bytes + 4);
        // Only the id and the list type decide a match. The mark goes back to the LIST header so
        // that callers can ReadHeader it.
        if (endian::LoadBE32(bytes) == FourCC("LIST") && endian::LoadBE32(bytes + 8) == listType) {
            err = SetMark(position);
            if (err != noErr) DoError(kPositionError, err);
            return err;
        }
        // Steps by ChunkSpan of the size the chunk claims, which may land beyond riffEnd and so
        // end the loop.
        position += ChunkSpan(size);
    }
    return kChunkNotFound;
}

OSErr CSoundFont::GetSampleDataOffset(UInt32* offset) {
    OSErr err = FindListSubChunk(FourCC("sdta"));
    if (err != noErr) return err;
    UInt64 listStart = 0, fileEnd = 0;
    ChunkHeader list, sub;
    // Reads the list header, then the first sub-chunk header 12 bytes in (past the list's 8-byte
    // header and its 'sdta' type). That sub-chunk must be 'smpl'.
    err = GetMark(&listStart);
    if (err == noErr) err = ReadHeader(&list);
    if (err == noErr) err = SetMark(listStart + 12);
    if (err == noErr) err = ReadHeader(&sub);
    if (err == noErr) err = GetEOF64(refNum, &fileEnd);
    if (err != noErr) return err;
    // The offset is handed back as a UInt32, so a data start that would not fit is refused.
    if (sub.id != FourCC("smpl") || listStart + 20 > 0xFFFFFFFFull) {
        DoError("Dorvu can not work with this file - smpl chunk error"_p);
        return kChunkNotFound;
    }
    // Only the words that lie inside both the chunk and the file are sample data.
    const UInt64 dataStart = listStart + 20;
    UInt64 bytes = sub.size;
    // Example: a list at 100 puts the data at 120. With an 'smpl' size of 1000 and a file that
    // ends at 1100, bytes becomes 980 and mSampleWords becomes 490.
    if (dataStart + bytes > fileEnd) bytes = fileEnd - dataStart;
    mSampleWords = static_cast<UInt32>(bytes / 2);
    *offset = static_cast<UInt32>(dataStart);
    return noErr;
}

OSErr CSoundFont::ReadHydra() {
    Handle list = nullptr;
    // ReadNextChunk reads the whole 'pdta' list into a handle, which is disposed below on every
    // path that got one.
    if (FindListSubChunk(FourCC("pdta")) != noErr || ReadNextChunk(&list) != noErr || list == nullptr) {
        DoError("Can not find instrument parameters."_p);
        return kChunkNotFound;
    }
    HLock(list);
    const UInt8* data = ChunkHandleData(list);
    const UInt32 total = ChunkHandleDataBytes(list);
    OSErr result = noErr;
    // Sub-chunks follow the list type; one that claims more bytes than are left ends the walk.
    for (UInt32 pos = 4; pos + 8 <= total;) {
        const OSType id = endian::LoadBE32(data + pos);
        const UInt32 size = Load32(data + pos + 4);
        // The check is written as a subtraction so it cannot wrap: the loop condition already
        // keeps pos + 8 within total.
        if (size > total - pos - 8) break;
        // Empty sub-chunks are skipped and unknown ids pass through ParseSubChunk untouched. Only
        // a sub-chunk that is not a whole number of records stops the read.
        if (size > 0 && ParseSubChunk(id, data + pos + 8, size) != noErr) {
            result = kChunkNotFound;
            break;
        }
        // An odd size is followed by its pad byte, so a 37-byte sub-chunk at pos moves the walk to
        // pos + 46.
        pos += 8 + size + (size & 1);
    }
    DisposeHandle(list);
    if (result != noErr) return result;
    // Each count leaves out the terminal record, so a required sub-chunk that is missing or has a
    // single record fails here.
    if (mNumPresets <= 0 || mNumPresetBags <= 0 || mNumPresetGens <= 0 || mNumInsts <= 0 ||
        mNumInstBags <= 0 || mNumInstGens <= 0 || mNumSamples <= 0) {
        DoError("This SoundFont does not have all the required data."_p);
        return kChunkNotFound;
    }
    // The caches of a new preset or instrument start empty; existing ones are kept.
    mPresetCache.resize(static_cast<size_t>(mNumPresets));
    mInstCache.resize(static_cast<size_t>(mNumInsts));
    return noErr;
}

OSErr CSoundFont::ParseSubChunk(OSType id, const UInt8* data, UInt32 size) {
    UInt32 recordSize = 0;
    switch (id) {
        case FourCC("phdr"): recordSize = kPresetRecord; break;
        case FourCC("pbag"): case FourCC("ibag"): recordSize = kBagRecord; break;
        case FourCC("pgen"): case FourCC("igen"): recordSize = kGenRecord; break;
        case FourCC("inst"): recordSize = kInstRecord; break;
        case FourCC("shdr"): recordSize = kSampleRecord; break;
        default: return noErr;
    }
    if (size % recordSize != 0) {
        DoError("This file can not be read by Dorvu."_p);
        return kChunkNotFound;
    }
    const UInt32 records = size / recordSize;
    // count leaves out the terminal record, whose only job is to end the previous entry's index
    // range. The vectors keep all records so that entry count + 1 can still be read. Example: a
    // 66-byte 'inst' holds 3 records, which makes mNumInsts 2.
    const SInt32 count = static_cast<SInt32>(records) - 1;
    // Shared by the preset and instrument sides. Bags and generators have the same layout on both
    // levels.
    auto readBags = [&](std::vector<sfBag>& bags, SInt32& bagCount) {
        bags.assign(records, sfBag{});
        for (UInt32 r = 0; r < records; ++r) {
            const UInt8* p = data + r * kBagRecord;
            bags[r] = sfBag{Load16(p), Load16(p + 2)};
        }
        bagCount = count;
    };
    auto readGens = [&](std::vector<sfGen>& gens, SInt32& genCount) {
        gens.assign(records, sfGen{});
        for (UInt32 r = 0; r < records; ++r) {
            const UInt8* p = data + r * kGenRecord;
            // The operator is widened from 16 bits. The amount is reinterpreted as signed, and a
            // range keeps its low bound in the low byte.
            gens[r] = sfGen{Load16(p), static_cast<SInt16>(Load16(p + 2))};
        }
        genCount = count;
    };
    switch (id) {
        case FourCC("phdr"):
            mPresets.assign(records, sfPresetHeader{});
            for (UInt32 r = 0; r < records; ++r) {
                const UInt8* p = data + r * kPresetRecord;
                sfPresetHeader& h = mPresets[r];
                std::memcpy(h.name, p, 20);
                h.preset = Load16(p + 20);
                h.bank = Load16(p + 22);
                h.presetBagNdx = Load16(p + 24);
                h.library = Load32(p + 26);
                h.genre = Load32(p + 30);
                h.morphology = Load32(p + 34);
            }
            mNumPresets = count;
            break;
        case FourCC("pbag"): readBags(mPresetBags, mNumPresetBags); break;
        case FourCC("ibag"): readBags(mInstBags, mNumInstBags); break;
        case FourCC("pgen"): readGens(mPresetGens, mNumPresetGens); break;
        case FourCC("igen"): readGens(mInstGens, mNumInstGens); break;
        case FourCC("inst"):
            mInsts.assign(records, sfInst{});
            for (UInt32 r = 0; r < records; ++r) {
                const UInt8* p = data + r * kInstRecord;
                std::memcpy(mInsts[r].name, p, 20);
                mInsts[r].instBagNdx = Load16(p + 20);
            }
            mNumInsts = count;
            break;
        case FourCC("shdr"):
            mSamples.assign(records, sfSample{});
            for (UInt32 r = 0; r < records; ++r) {
                const UInt8* p = data + r * kSampleRecord;
                sfSample& s = mSamples[r];
                std::memcpy(s.name, p, 20);
                s.start = Load32(p + 20);
                s.end = Load32(p + 24);
                s.startLoop = Load32(p + 28);
                s.endLoop = Load32(p + 32);
                s.sampleRate = Load32(p + 36);
                s.originalPitch = p[40];
                // The pitch correction is a signed byte; the original pitch stays unsigned.
                s.pitchCorrection = static_cast<SInt8>(p[41]);
                s.sampleLink = Load16(p + 42);
                s.sampleType = Load16(p + 44);
            }
            mNumSamples = count;
            break;
        default:
            break;
    }
    return noErr;
}

void CSoundFont::MakeName(const UInt8* stored, Str255 name) {
    // The stored name is at most 20 bytes and stops at its first zero byte. It becomes a Pascal
    // string, is filtered through StringKeep with kNameCharacters, has runs of spaces collapsed,
    // and is clipped by ClipString.
    UInt8 length = 0;
    while (length < 20 && stored[length] != 0) ++length;
    name[0] = length;
    std::memcpy(name + 1, stored, length);
    StringKeep(name, kNameCharacters);
    // The replacement repeats until ReplaceSubstring returns 0, so a run of three or four spaces
    // still ends as one.
    while (ReplaceSubstring(name, "  "_p, " "_p) != 0) {
    }
    ClipString(name);
}

// --- Per sample: an index outside the headers answers 0 (an empty name) ---

#define SAMPLE_OR_ZERO(s)                                     \
    if ((s) < 0 || (s) >= mNumSamples) return 0;              \
    const sfSample& sample = mSamples[static_cast<size_t>(s)]

SInt32 CSoundFont::GetSampleStart(SInt32 s) const {
    SAMPLE_OR_ZERO(s);
    // Word positions are 1-based. Example: start 1000 answers 1001.
    return static_cast<SInt32>(sample.start + 1);
}

SInt32 CSoundFont::GetSampleEnd(SInt32 s) const {
    SAMPLE_OR_ZERO(s);
    return static_cast<SInt32>(sample.end + 1);
}

SInt32 CSoundFont::GetSampleLoopStart(SInt32 s) const {
    SAMPLE_OR_ZERO(s);
    // Measured from the sample's own start. Example: start 1000 and startLoop 1500 give 501, the
    // 1-based position of startLoop within the sample.
    return static_cast<SInt32>(sample.startLoop - sample.start + 1);
}

SInt32 CSoundFont::GetSampleLoopEnd(SInt32 s) const {
    SAMPLE_OR_ZERO(s);
    // There is no + 1 here. Example: start 1000 and endLoop 2000 give 1000, the 1-based position
    // of the word just before endLoop.
    return static_cast<SInt32>(sample.endLoop - sample.start);
}

UInt32 CSoundFont::GetSampleRate(SInt32 s) const {
    SAMPLE_OR_ZERO(s);
    return sample.sampleRate;
}

UInt8 CSoundFont::GetOriginalPitch(SInt32 s) const {
    SAMPLE_OR_ZERO(s);
    return sample.originalPitch;
}

SInt8 CSoundFont::GetPitchCorrection(SInt32 s) const {
    SAMPLE_OR_ZERO(s);
    return sample.pitchCorrection;
}

#undef SAMPLE_OR_ZERO

void CSoundFont::GetSampleName(SInt32 s, Str255 name) const {
    // The name is cleared first, so an index outside the headers yields an empty string.
    name[0] = 0;
    if (s >= 0 && s < mNumSamples) MakeName(mSamples[static_cast<size_t>(s)].name, name);
}

void CSoundFont::GetPresetName(SInt32 p, Str255 name) const {
    name[0] = 0;
    if (p >= 0 && p < mNumPresets) MakeName(mPresets[static_cast<size_t>(p)].name, name);
}

UInt16 CSoundFont::GetPresetNumber(SInt32 p) const {
    // An index out of range answers 0, which is also a real preset number.
    return p >= 0 && p < mNumPresets ? mPresets[static_cast<size_t>(p)].preset : 0;
}

UInt16 CSoundFont::GetPresetBank(SInt32 p) const {
    return p >= 0 && p < mNumPresets ? mPresets[static_cast<size_t>(p)].bank : 0;
}
