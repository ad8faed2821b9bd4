/*
 * Walks a file made of chunks. Each chunk is an 8-byte header (a big-endian id, then a size whose
 * byte order follows bigEndianSizes) followed by its data, padded to an even length when padToEven
 * is set. The Find methods leave the file mark at the header of the wanted chunk, searching the
 * top level or inside one or two parents. ReadNextChunk and WriteNextChunk then act on the chunk
 * at the mark. A chunk read into memory keeps its header in host order, which the ChunkHandle
 * functions read back. Failures are shown through DoError with the caller's message and returned,
 * except for the quiet miss of a top-level search.
 */
#include "foundation/samplefiles/CChunkFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/utilities/NumericUtils.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

namespace {


// The header of a chunk in memory is kept in host order.
UInt32 LoadHost32(const void* p) {
    // Copied with memcpy, so the handle's bytes need no particular alignment.
    UInt32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void StoreHost32(void* p, UInt32 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

OSType ChunkHandleID(Handle chunk) {
    // A handle too short to hold a header answers 0.
    return GetHandleSize(chunk) >= 8 ? LoadHost32(*chunk) : 0;
}

UInt32 ChunkHandleSize(Handle chunk) {
    return GetHandleSize(chunk) >= 8 ? LoadHost32(*chunk + 4) : 0;
}

UInt8* ChunkHandleData(Handle chunk) {
    // No size check: the handle must hold at least the 8 header bytes.
    return reinterpret_cast<UInt8*>(*chunk + 8);
}

UInt32 ChunkHandleDataBytes(Handle chunk) {
    const Size handleSize = GetHandleSize(chunk);
    if (handleSize < 8) return 0;
    // The recorded size, limited to what the handle actually holds: a 20-byte handle whose header
    // says 30 gives 12.
    return std::min(ChunkHandleSize(chunk), static_cast<UInt32>(handleSize - 8));
}

CChunkFile::CChunkFile(const FSSpec& spec, SampleFileFailures::Receiver failures)
    : fileSpec(spec), mFailures(failures) {}

CChunkFile::~CChunkFile() {
    if (isOpen) FSClose(refNum);
}

OSErr CChunkFile::OpenFile(Boolean create, SInt8 permission) {
    // A second call on an open file does nothing, whatever create and permission are.
    if (isOpen) return noErr;
    OSErr err = FSpOpenDF(&fileSpec, permission, &refNum);
    // Only a missing file is created, with its type from GetFileType; the new file is then opened
    // read-write, whatever permission was asked for.
    if (err == fnfErr && create) {
        err = FSpCreate(&fileSpec, kUnknownType, GetFileType(), 0);
        if (err != noErr) {
            DoError("CChunkFile::OpenFile - Error creating file."_p, err);
            return err;
        }
        err = FSpOpenDF(&fileSpec, fsRdWrPerm, &refNum);
    }
    if (err != noErr) {
        DoError("CChunkFile::OpenFile - Error opening file."_p, err);
        return err;
    }
    isOpen = 1;
    return noErr;
}

UInt64 CChunkFile::GetFileSize() {
    // Any failure gives kUnknownFileSize rather than an error code.
    if (EnsureOpen() != noErr) return kUnknownFileSize;
    UInt64 length = 0;
    if (GetEOF64(refNum, &length) != noErr) return kUnknownFileSize;
    return length;
}

SInt16 CChunkFile::GetRefNum() { return refNum; }

OSType CChunkFile::GetFileType() { return kUnknownType; }

void CChunkFile::ReverseBytes(void* bytes, SInt32 count) { ReverseByteOrder(bytes, count); }

OSErr CChunkFile::GetMark(UInt64* position) { return GetFPos64(refNum, position); }

OSErr CChunkFile::SetMark(UInt64 position) { return SetFPos64(refNum, position); }

OSErr CChunkFile::ReadBytes(void* buffer, SInt32 count) {
    SInt32 got = count;
    OSErr err = FSRead(refNum, &got, buffer);
    // A short read counts as end of file: asking for 16 bytes and getting 10 gives eofErr.
    if (err == noErr && got != count) err = eofErr;
    return err;
}

UInt32 CChunkFile::LoadSize(const UInt8* bytes) const {
    return bigEndianSizes ? endian::LoadBE32(bytes) : endian::LoadLE32(bytes);
}

void CChunkFile::StoreSize(UInt8* bytes, UInt32 size) const {
    if (bigEndianSizes)
        endian::StoreBE32(bytes, size);
    else
        endian::StoreLE32(bytes, size);
}

UInt64 CChunkFile::ChunkSpan(UInt32 size) const {
    // Header plus data, plus one pad byte for an odd size when padding is on: size 7 spans 16
    // bytes, or 15 without padding.
    return 8 + UInt64(size) + ((padToEven && (size & 1)) ? 1 : 0);
}

OSErr CChunkFile::ReadHeader(ChunkHeader* header) {
    UInt8 bytes[8];
    OSErr err = ReadBytes(bytes, 8);
    if (err != noErr) return err;
    header->id = endian::LoadBE32(bytes);
    header->size = LoadSize(bytes + 4);
    return noErr;
}

// Called with the mark just after an odd-sized chunk's data, it steps over the pad byte.
OSErr CChunkFile::AdjustForPadding(UInt32 size) {
    if (!padToEven || !(size & 1)) return noErr;
    UInt64 mark = 0, length = 0;
    OSErr err = GetMark(&mark);
    if (err == noErr) err = GetEOF64(refNum, &length);
    if (err == noErr && mark + 1 > length) return noErr;  // the last chunk may lack its pad byte
    if (err == noErr) err = SetMark(mark + 1);
    if (err != noErr && err != eofErr) {
        DoError("CChunkFile::AdjustForPadding - File Positioning Error"_p, err);
        return err;
    }
    return noErr;
}

OSErr CChunkFile::WalkChunks(OSType wanted, UInt64 start, UInt64 parentEnd, bool topLevel,
                             const WalkMessages& messages) {
    UInt64 fileEnd = 0;
    OSErr err = GetEOF64(refNum, &fileEnd);
    if (err != noErr) {
        DoError(messages.readError, err);
        return err;
    }
    // A miss is eofErr at the top level and kChunkNotFound inside a parent, with no alert either
    // way.
    const OSErr notFound = topLevel ? OSErr(eofErr) : OSErr(kChunkNotFound);
    // Chunk sizes are checked against the nearer of the parent's end and the file's end, while the
    // loop itself runs to the parent's end.
    const UInt64 limit = std::min(parentEnd, fileEnd);
    UInt64 position = start;
    while (position < parentEnd) {
        // When fewer than 8 bytes are left in the parent but the file still has a header's worth
        // there, no header can fit, so the search ends.
        if (position + 8 > parentEnd && position + 8 <= fileEnd) return notFound;  // stray bytes
        // At the top level the end of file simply ends the walk; inside a
        // parent it means a damaged file and is reported.
        ChunkHeader header;
        err = SetMark(position);
        if (err == eofErr && topLevel) return eofErr;
        if (err != noErr) {
            DoError(messages.positionError, err);
            return err;
        }
        err = ReadHeader(&header);
        if (err == eofErr && topLevel) return eofErr;
        if (err != noErr) {
            DoError(messages.readError, err);
            return err;
        }
        // The id is checked before the size, so a wanted chunk that runs past its parent or the
        // file is still found; the mark is set back to its header.
        if (header.id == wanted) {
            err = SetMark(position);
            if (err != noErr) DoError(messages.positionError, err);
            return err;
        }
        // A chunk that would pass its parent's end or the end of file ends the walk.
        if (position + 8 + UInt64(header.size) > limit) return notFound;
        position += ChunkSpan(header.size);
    }
    return notFound;
}

OSErr CChunkFile::FindChunk(OSType id) {
    OSErr err = EnsureOpen();
    if (err != noErr) return err;
    err = SetMark(0);
    if (err != noErr) {
        DoError("CChunkFile::FindChunk - File Positioning Error"_p, err);
        return err;
    }
    // The parent's end is the largest possible value, so only the file's end bounds the top-level
    // walk.
    return WalkChunks(id, 0, ~UInt64(0), true,
                      {"CChunkFile::FindChunk - Read Error"_p,
                       "CChunkFile::FindChunk - File Positioning Error"_p});
}

OSErr CChunkFile::ReadHeaderAtMark(UInt64* start, ChunkHeader* header, ConstStr255Param readError) {
    OSErr err = GetMark(start);
    if (err == noErr) err = ReadHeader(header);
    if (err != noErr) DoError(readError, err);
    return err;
}

OSErr CChunkFile::FindSubChunkWithin(OSType parent, OSType sub, UInt32 offset, UInt64* parentEnd) {
    const WalkMessages messages{"CChunkFile::FindSubChunk - Read Error"_p,
                                "CChunkFile::FindSubChunk - File Positioning Error"_p};
    OSErr err = FindChunk(parent);
    UInt64 parentStart = 0;
    ChunkHeader header;
    if (err == noErr) err = ReadHeaderAtMark(&parentStart, &header, messages.readError);
    if (err != noErr) return err;
    // offset skips the fields a parent keeps before its sub-chunks, such as a 4-byte form type.
    const UInt64 first = parentStart + 8 + offset;
    err = SetMark(first);
    if (err != noErr) {
        DoError(messages.positionError, err);
        return err;
    }
    *parentEnd = parentStart + 8 + UInt64(header.size);
    // The parent's end is not capped by the file's end here; WalkChunks applies that limit.
    return WalkChunks(sub, first, *parentEnd, false, messages);
}

OSErr CChunkFile::FindSubChunk(OSType parent, OSType sub, UInt32 offset) {
    UInt64 parentEnd = 0;
    return FindSubChunkWithin(parent, sub, offset, &parentEnd);
}

OSErr CChunkFile::FindSubSubChunk(OSType parent, OSType sub, OSType subsub, UInt32 offset) {
    const WalkMessages messages{"CChunkFile::FindSubSubChunk - Read Error"_p,
                                "CChunkFile::FindSubSubChunk - File Positioning Error"_p};
    UInt64 parentEnd = 0;
    OSErr err = FindSubChunkWithin(parent, sub, offset, &parentEnd);
    UInt64 subStart = 0;
    ChunkHeader header;
    if (err == noErr) err = ReadHeaderAtMark(&subStart, &header, messages.readError);
    if (err != noErr) return err;
    // The inner walk stays inside both the sub-chunk and its parent.
    const UInt64 subEnd = std::min(parentEnd, subStart + 8 + UInt64(header.size));
    return WalkChunks(subsub, subStart + 8, subEnd, false, messages);
}

OSErr CChunkFile::ReadNextChunk(Handle* out) {
    *out = nullptr;
    // Expects the mark to be on a chunk header, as a Find leaves it.
    UInt64 start = 0, fileEnd = 0;
    ChunkHeader header;
    OSErr err = GetMark(&start);
    if (err == noErr) err = GetEOF64(refNum, &fileEnd);
    if (err == noErr) err = ReadHeader(&header);
    // An eofErr at this point returns without an alert; a chunk the file does not hold whole
    // becomes eofErr below, with an alert.
    if (err == eofErr) return eofErr;
    // Only a chunk that the file holds whole is read into memory.
    if (err == noErr && start + 8 + UInt64(header.size) > fileEnd) err = eofErr;
    if (err != noErr) {
        DoError("CChunkFile::ReadNextChunk - Read Error"_p, err);
        return err;
    }
    // The mark goes back to the header, which is read together with the data in one call.
    err = SetMark(start);
    if (err != noErr) {
        DoError("CChunkFile::ReadNextChunk - File Positioning Error"_p, err);
        return err;
    }
    const UInt64 total = 8 + UInt64(header.size);
    // A chunk too big for one handle fails as memFullErr without an allocation attempt; a failed
    // NewHandle with no MemError code also reports memFullErr.
    Handle chunk = total <= kLargestHandle ? NewHandle(static_cast<Size>(total)) : nullptr;
    if (chunk == nullptr) {
        const OSErr memErr = total <= kLargestHandle ? MemError() : OSErr(memFullErr);
        DoError("CChunkFile::ReadNextChunk - Handle Creation Error - possibly out of memory"_p,
                memErr ? memErr : OSErr(memFullErr));
        return memErr ? memErr : OSErr(memFullErr);
    }
    err = ReadBytes(*chunk, static_cast<SInt32>(total));
    if (err != noErr) {
        DisposeHandle(chunk);
        DoError("CChunkFile::ReadNextChunk - Read Error"_p, err);
        return err;
    }
    // The header bytes as read are replaced by the id and size in host order, the form the
    // ChunkHandle functions expect.
    StoreHost32(*chunk, header.id);
    StoreHost32(*chunk + 4, header.size);
    // Steps over any pad byte, so the mark ends on the next chunk's header.
    err = AdjustForPadding(header.size);
    if (err != noErr) {
        DisposeHandle(chunk);
        return err;
    }
    *out = chunk;
    return noErr;
}

OSErr CChunkFile::WriteNextChunk(Handle* chunk) {
    UInt64 start = 0;
    ChunkHeader header;
    OSErr err = GetMark(&start);
    // The header at the mark is read to check that the handle holds the same chunk: the same id,
    // the same size, and enough bytes for that size. Only a chunk's contents can change here,
    // never its length.
    if (err == noErr) err = ReadHeader(&header);
    if (err != noErr) {
        DoError("CChunkFile::WriteNextChunk - Read Error"_p, err);
        return err;
    }
    const Handle h = *chunk;
    const UInt32 size = ChunkHandleSize(h);
    if (h == nullptr || GetHandleSize(h) < 8 || ChunkHandleID(h) != header.id || size != header.size ||
        UInt64(GetHandleSize(h)) < 8 + UInt64(size)) {
        DoError("CChunkFile::WriteNextChunk - Chunks do not match"_p, kChunkNotFound);
        return kChunkNotFound;
    }
    err = SetMark(start);
    if (err != noErr) {
        DoError("CChunkFile::WriteNextChunk - File Positioning Error"_p, err);
        return err;
    }
    UInt8 fileHeader[8];
    endian::StoreBE32(fileHeader, header.id);
    // The header is rewritten in file order (id big-endian, size in the file's size order),
    // followed by the data and, for an odd size with padding on, a zero pad byte.
    StoreSize(fileHeader + 4, size);
    SInt32 count = 8;
    err = FSWrite(refNum, &count, fileHeader);
    if (err == noErr && size > 0) {
        count = static_cast<SInt32>(size);
        err = FSWrite(refNum, &count, ChunkHandleData(h));
    }
    if (err == noErr && padToEven && (size & 1)) {
        const UInt8 pad = 0;
        count = 1;
        err = FSWrite(refNum, &count, &pad);
    }
    if (err != noErr) DoError("CChunkFile::WriteNextChunk - Write Error"_p, err);
    return err;
}

OSErr CChunkFile::ReadChunk(OSType id, Handle* out) {
    OSErr err = FindChunk(id);
    return err != noErr ? err : ReadNextChunk(out);
}

OSErr CChunkFile::ReadSubChunk(OSType parent, OSType sub, UInt32 offset, Handle* out) {
    OSErr err = FindSubChunk(parent, sub, offset);
    return err != noErr ? err : ReadNextChunk(out);
}

OSErr CChunkFile::ReadSubSubChunk(OSType parent, OSType sub, OSType subsub, UInt32 offset,
                                  Handle* out) {
    OSErr err = FindSubSubChunk(parent, sub, subsub, offset);
    return err != noErr ? err : ReadNextChunk(out);
}

OSErr CChunkFile::GetChunkOffsetFromStart(OSType id, UInt64* offset) {
    OSErr err = FindChunk(id);
    // After a successful search, the mark is the chunk header's offset from the start of the file.
    return err != noErr ? err : GetMark(offset);
}

OSErr CChunkFile::GetSubChunkOffsetFromStart(OSType parent, OSType sub, UInt32 offset,
                                             UInt64* result) {
    OSErr err = FindSubChunk(parent, sub, offset);
    return err != noErr ? err : GetMark(result);
}

OSErr CChunkFile::GetSubSubChunkOffsetFromStart(OSType parent, OSType sub, OSType subsub,
                                                UInt32 offset, UInt64* result) {
    OSErr err = FindSubSubChunk(parent, sub, subsub, offset);
    return err != noErr ? err : GetMark(result);
}

OSErr CChunkFile::ReadSampleFrames(Handle* out, UInt64 dataStart, const SampleLayout& layout,
                                   int firstChannel, int lastChannel, UInt32 firstFrame,
                                   UInt32 lastFrame, const FrameReadMessages& messages, UInt32 leadBytes) {
    *out = nullptr;
    // May change lastFrame through its pointer before the read; a range it rejects fails without
    // an alert.
    if (!SampleBoundsAccepted(layout, firstChannel, lastChannel, firstFrame, &lastFrame))
        return kChunkNotFound;
    const FrameReadOutcome outcome = ReadChannelFrames(refNum, dataStart, layout, firstChannel,
                                                       lastChannel, firstFrame, lastFrame, out, leadBytes);
    switch (outcome.failedStep) {
        case FrameReadStep::None:
            return noErr;
        case FrameReadStep::Position:
            DoError(messages.position, outcome.error);
            return outcome.error;
        case FrameReadStep::Buffer:
            DoError(messages.buffer, outcome.error);
            return outcome.error;
        case FrameReadStep::Read:
            DoError(messages.read, outcome.error);
            return outcome.error;
        case FrameReadStep::Result:
            break;
    }
    DoError(messages.result);  // no code to show: the block could not be had
    return kChunkNotFound;
}
