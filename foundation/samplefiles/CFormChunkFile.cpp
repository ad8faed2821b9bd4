/*
 * Adds IFF 'FORM' handling to CChunkFile. The form type is read once from the four bytes after the
 * FORM header and cached in formType. MoveToFirstFormSubChunk clears that cache so GetFormatType
 * seeks and reads again, which leaves the mark at the first sub-chunk. FindApplChunk relies on
 * that position for its chunk-by-chunk ReadNextChunk walk. WriteApplChunk reuses the header
 * position that walk records and writes the new chunk there.
 */
#include "foundation/samplefiles/CFormChunkFile.h"

#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

CFormChunkFile::CFormChunkFile(const FSSpec& spec, SampleFileFailures::Receiver failures) : CChunkFile(spec, failures) {}

OSErr CFormChunkFile::FindFormChunk() { return FindChunk(FourCC("FORM")); }

// The offset 4 passes over the four-byte form type at the start of the FORM data.
OSErr CFormChunkFile::FindFormSubChunk(OSType id) { return FindSubChunk(FourCC("FORM"), id, 4); }

OSErr CFormChunkFile::ReadFormSubChunk(OSType id, Handle* out) {
    return ReadSubChunk(FourCC("FORM"), id, 4, out);
}

OSErr CFormChunkFile::GetFormatType(UInt32* type) {
    // A cached type returns without moving the mark, so the mark sits after the form type only
    // when it was read in this call.
    if (formType != kUnknownFormType) {
        *type = formType;
        return noErr;
    }
    *type = kUnknownFormType;
    OSErr err = FindFormChunk();
    if (err != noErr) return err;
    UInt64 mark = 0;
    UInt8 bytes[4];
    err = GetMark(&mark);
    // FindFormChunk leaves the mark at the FORM header, and 8 skips its id and size. With FORM at
    // 0, the type is bytes 8 to 11 and the mark ends at 12, the first sub-chunk.
    if (err == noErr) err = SetMark(mark + 8);
    if (err == noErr) err = ReadBytes(bytes, 4);
    if (err != noErr) {
        DoError("CFormChunkFile::GetFormatType - Read Error"_p, err);
        return err;
    }
    formType = endian::LoadBE32(bytes);
    *type = formType;
    return noErr;
}

OSErr CFormChunkFile::MoveToFirstFormSubChunk() {
    // Clearing the cache forces GetFormatType to seek, which is what positions the mark.
    formType = kUnknownFormType;
    UInt32 type = 0;
    return GetFormatType(&type);
}

OSErr CFormChunkFile::FindApplChunk(OSType signature, Handle* out, UInt64* chunkStart,
                                    ConstStr255Param notFound) {
    *out = nullptr;
    OSErr err = MoveToFirstFormSubChunk();
    if (err != noErr) return err;
    // Every chunk read lies inside the file, so the walk ends at the end of file.
    for (;;) {
        Handle chunk = nullptr;
        err = GetMark(chunkStart);
        if (err == noErr) err = ReadNextChunk(&chunk);
        // End of file before a match means no such chunk; the caller's message names the
        // operation.
        if (err == eofErr) {
            DoError(notFound, eofErr);
            return eofErr;
        }
        if (err != noErr) return err;
        // The data-length check keeps the four-byte signature read inside the bytes the handle
        // really holds, even for a short chunk.
        if (ChunkHandleID(chunk) == FourCC("APPL") && ChunkHandleDataBytes(chunk) >= 4 &&
            endian::LoadBE32(ChunkHandleData(chunk)) == signature) {
            *out = chunk;
            return noErr;
        }
        // Each non-matching chunk is freed here; only the match passes to the caller.
        DisposeHandle(chunk);
    }
}

OSErr CFormChunkFile::ReadApplChunk(OSType signature, Handle* out) {
    UInt64 chunkStart = 0;
    return FindApplChunk(signature, out, &chunkStart,
                         "CFormChunkFile::ReadApplChunk - Chunk not found"_p);
}

OSErr CFormChunkFile::WriteApplChunk(OSType signature, Handle* chunk) {
    Handle found = nullptr;
    UInt64 chunkStart = 0;
    OSErr err = FindApplChunk(signature, &found, &chunkStart,
                              "CFormChunkFile::WriteApplChunk - Chunk not found"_p);
    if (err != noErr) return err;
    // Only the header position of the found chunk is needed, not its contents.
    DisposeHandle(found);
    err = SetMark(chunkStart);
    if (err != noErr) {
        DoError("CFormChunkFile::WriteApplChunk - File Positioning Error"_p, err);
        return err;
    }
    return WriteNextChunk(chunk);
}
