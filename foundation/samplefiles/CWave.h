// WAVE sample files, little-endian ('RIFF') or big-endian ('RIFX'): the format
// from 'fmt ', the frames of 'data', and the root key and first forward loop of
// 'smpl'. CheckFile fixes the byte order; until then the file is taken to be
// little-endian.
#pragma once

#include "foundation/samplefiles/CRIFF.h"

class CWave : public CRIFF {
public:
    explicit CWave(const FSSpec& spec, SampleFileFailures::Receiver failures = kKeepFailures);

    OSErr CheckFile() override;

    // Reads 'fmt ' once: 0, 1 (no 'fmt ' chunk) or 2 (shorter than 16 bytes).
    // An extensible format with a standard sub-format (PCM, IEEE float...) is
    // cached under that sub-format's plain tag, as most tools write 24-bit and
    // multichannel files so.
    OSErr ReadFmt();
    bool IsPCM();
    UInt16 GetChannels();
    UInt32 GetSampleRate();
    UInt16 GetSampleBits();
    // Frames the 'data' chunk holds (within the file); 0 without 'data', channels or
    // supported bits.
    UInt32 GetFrames();
    // File offset of the first sample byte.
    OSErr GetDataOffset(UInt64* offset);
    // The 'smpl' unity note; -1 without a 'smpl' chunk.
    SInt32 GetPitch();
    // Writes the unity note of the existing 'smpl' chunk (the file opened for writing).
    OSErr SetPitch(UInt32 note);
    // The first forward loop: start and inclusive end frame; 0, 0 when there is none.
    OSErr GetLoop(UInt32* start, UInt32* end);
    OSErr GetSampleData(Handle* out, int firstChannel, int lastChannel, UInt32 firstFrame,
                        UInt32 lastFrame, UInt32 leadBytes = 0);

    UInt16 formatTag = 0;
    UInt16 channels = 0;
    UInt32 samplesPerSec = 0;
    UInt32 avgBytesPerSec = 0;
    UInt16 blockAlign = 0;
    UInt16 bitsPerSample = 0;
    Boolean fmtRead = 0;

private:
    UInt16 Load16(const UInt8* p) const;
    UInt32 Load32(const UInt8* p) const;
    // The plain tag an extensible 'fmt ' of the given bytes stands for; the
    // extensible tag itself when its sub-format is not a standard one.
    UInt16 SubFormatTag(const UInt8* fmt, UInt32 bytes) const;
    // The 'data' chunk's first byte and the bytes of it that the file holds.
    OSErr LocateData(UInt64* start, UInt64* bytes, bool reportMissing);
    // Reads the 'smpl' chunk; a chunk too short for its fixed fields counts as missing.
    OSErr ReadSamplerChunk(Handle* out);
};
