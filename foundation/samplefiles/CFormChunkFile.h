// IFF files: one 'FORM' chunk whose data begin with a form type ('AIFF',
// 'AIFC', ...) followed by sub-chunks, among them 'APPL' application chunks.
#pragma once

#include "foundation/samplefiles/CChunkFile.h"

class CFormChunkFile : public CChunkFile {
public:
    static constexpr OSType kUnknownFormType = 0xFFFFFFFF;

    explicit CFormChunkFile(const FSSpec& spec, SampleFileFailures::Receiver failures = kKeepFailures);

    // The form type, read once; the mark is left after it only when it was read.
    virtual OSErr GetFormatType(UInt32* type);
    // Forgets the form type and reads it again: the mark is then at the first sub-chunk.
    virtual OSErr MoveToFirstFormSubChunk();
    // The 'APPL' chunk whose data begin with the given application signature.
    virtual OSErr ReadApplChunk(OSType signature, Handle* out);
    virtual OSErr WriteApplChunk(OSType signature, Handle* chunk);
    virtual OSErr ReadFormSubChunk(OSType id, Handle* out);
    virtual OSErr FindFormSubChunk(OSType id);
    virtual OSErr FindFormChunk();

protected:
    UInt32 formType = kUnknownFormType;

private:
    // Reads chunk after chunk from the first sub-chunk up to the 'APPL' chunk of
    // the signature; 'notFound' is reported when the end of file comes first.
    OSErr FindApplChunk(OSType signature, Handle* out, UInt64* chunkStart, ConstStr255Param notFound);
};
