// Chunk files: IFF ('FORM') and RIFF ('RIFF'/'RIFX') containers of sub-chunks.
//
// CChunkFile knows the 8-byte chunk header, its byte order and its padding, and
// finds and reads chunks at three levels of nesting in a file's data fork.
// Every size taken from the file is checked against the bytes that exist: a walk
// never passes its parent's end or the end of file, and a chunk is read into
// memory only when the file holds all of it.
//
// Status codes: 0 success, 1 (kChunkNotFound) a chunk that is not there or a
// refused request, -39 (eofErr) end of file, else the system error. Each failure
// is reported, as it happens, to the reader's SampleFileFailures; nothing throws.
#pragma once

#include "foundation/samplefiles/SampleFileFailures.h"
#include "foundation/samplefiles/SampleFrames.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

enum : OSErr { kChunkNotFound = 1 };

// A chunk in memory (made by ReadNextChunk): id and size in host order, then the
// data bytes exactly as stored in the file.
OSType ChunkHandleID(Handle chunk);
UInt32 ChunkHandleSize(Handle chunk);
UInt8* ChunkHandleData(Handle chunk);
// The data bytes the handle really holds (never more than its header claims).
UInt32 ChunkHandleDataBytes(Handle chunk);

class CChunkFile {
public:
    explicit CChunkFile(const FSSpec& spec, SampleFileFailures::Receiver failures = kKeepFailures);
    virtual ~CChunkFile();
    CChunkFile(const CChunkFile&) = delete;
    CChunkFile& operator=(const CChunkFile&) = delete;

    virtual OSErr ReadNextChunk(Handle* out);
    virtual OSErr FindChunk(OSType id);
    virtual OSErr FindSubChunk(OSType parent, OSType sub, UInt32 offset);
    virtual OSErr FindSubSubChunk(OSType parent, OSType sub, OSType subsub, UInt32 offset);
    virtual SInt16 GetRefNum();
    virtual OSErr OpenFile(Boolean create, SInt8 permission);
    virtual OSErr WriteNextChunk(Handle* chunk);
    virtual OSType GetFileType();

    // Length of the data fork; kUnknownFileSize when it cannot be opened.
    static constexpr UInt64 kUnknownFileSize = ~UInt64(0);
    UInt64 GetFileSize();

    OSErr ReadChunk(OSType id, Handle* out);
    OSErr ReadSubChunk(OSType parent, OSType sub, UInt32 offset, Handle* out);
    OSErr ReadSubSubChunk(OSType parent, OSType sub, OSType subsub, UInt32 offset, Handle* out);

    OSErr GetChunkOffsetFromStart(OSType id, UInt64* offset);
    OSErr GetSubChunkOffsetFromStart(OSType parent, OSType sub, UInt32 offset, UInt64* result);
    OSErr GetSubSubChunkOffsetFromStart(OSType parent, OSType sub, OSType subsub, UInt32 offset,
                                        UInt64* result);

    SampleFileFailures& Failures() { return mFailures; }

    OSErr AdjustForPadding(UInt32 size);
    static void ReverseBytes(void* bytes, SInt32 count);

    Boolean bigEndianSizes = 1;  // chunk sizes and header fields are big-endian
    Boolean bigEndianData = 1;   // sample data are big-endian
    Boolean padToEven = 1;       // an odd-sized chunk is followed by a pad byte

protected:
    void DoError(ConstStr255Param text, OSErr error) { mFailures.Report(text, error); }
    void DoError(ConstStr255Param text) { mFailures.Report(text); }

    struct ChunkHeader {
        OSType id = 0;
        UInt32 size = 0;
    };

    // Opens the data fork read-only unless it is open already.
    OSErr EnsureOpen() { return OpenFile(false, fsRdPerm); }
    OSErr GetMark(UInt64* position);
    OSErr SetMark(UInt64 position);
    OSErr ReadBytes(void* buffer, SInt32 count);
    OSErr ReadHeader(ChunkHeader* header);
    UInt32 LoadSize(const UInt8* bytes) const;
    void StoreSize(UInt8* bytes, UInt32 size) const;
    // Header, data and pad byte of a chunk with this size.
    UInt64 ChunkSpan(UInt32 size) const;

    // GetSampleData of the readers: frames of the data at dataStart (after
    // leadBytes bytes, see ReadChannelFrames), each failure reported in the
    // reader's words (an allocation failure of the result with error number 0
    // and code 1).
    struct FrameReadMessages {
        ConstStr255Param position;
        ConstStr255Param buffer;
        ConstStr255Param read;
        ConstStr255Param result;
    };
    OSErr ReadSampleFrames(Handle* out, UInt64 dataStart, const SampleLayout& layout, int firstChannel,
                           int lastChannel, UInt32 firstFrame, UInt32 lastFrame,
                           const FrameReadMessages& messages, UInt32 leadBytes = 0);

    Boolean isOpen = 0;
    SInt16 refNum = 0;
    FSSpec fileSpec;

private:
    SampleFileFailures mFailures;

    struct WalkMessages {
        ConstStr255Param readError;
        ConstStr255Param positionError;
    };
    // Finds 'wanted' among the chunks from 'start' up to 'parentEnd'; the mark is
    // left at its header. A chunk that would pass the parent's end or the end of
    // file ends the walk.
    OSErr WalkChunks(OSType wanted, UInt64 start, UInt64 parentEnd, bool topLevel,
                     const WalkMessages& messages);
    // Reads the header at the mark, reporting a failure with readError.
    OSErr ReadHeaderAtMark(UInt64* start, ChunkHeader* header, ConstStr255Param readError);
    // FindSubChunk that also gives the end of the parent's data.
    OSErr FindSubChunkWithin(OSType parent, OSType sub, UInt32 offset, UInt64* parentEnd);
};
