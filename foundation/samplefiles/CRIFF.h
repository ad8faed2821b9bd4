// RIFF files: one 'RIFF' chunk (little-endian sizes) or 'RIFX' chunk (big-endian
// sizes) whose data begin with a form type ('WAVE', 'sfbk') and sub-chunks.
#pragma once

#include "foundation/samplefiles/CChunkFile.h"

class CRIFF : public CChunkFile {
public:
    explicit CRIFF(const FSSpec& spec, SampleFileFailures::Receiver failures = kKeepFailures);

    // Checks the RIFF header and sets the byte-order flags from it; the file
    // must hold the whole chunk its stored size gives (bytes after it are
    // passed over). Leaves the mark after the header.
    virtual OSErr CheckFile();

    // The id of the outer chunk for the byte order in force: 'RIFX' when sizes
    // are big-endian, else 'RIFF'.
    OSType GetRiffID() const;
};
