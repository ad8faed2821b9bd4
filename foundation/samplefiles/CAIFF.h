// AIFF and AIFC sample files (read only): the sample format from the common
// chunk, the root key and sustain loop from the instrument and marker chunks,
// the AIFC compression type, and the frames of the sound data chunk.
#pragma once

#include "foundation/samplefiles/CFormChunkFile.h"
#include "foundation/samplefiles/Float80.h"

// The common chunk, fields in host order, the rate as stored.
struct CommonChunk {
    OSType ckID = 0xFFFFFFFF;  // all ones: not read yet
    UInt32 ckSize = 0;
    SInt16 numChannels = 0;
    UInt32 numSampleFrames = 0;
    SInt16 sampleSize = 0;
    Float80 sampleRate;
    OSType compressionType = 0;  // AIFC only
};

struct AIFFLoop {
    SInt16 playMode = 0;
    SInt16 beginLoop = 0;  // marker ids
    SInt16 endLoop = 0;
};

// The instrument chunk, fields in host order.
struct InstrumentChunk {
    OSType ckID = 0xFFFFFFFF;  // all ones: not read yet
    UInt32 ckSize = 0;
    UInt8 baseFrequency = 0;
    SInt8 detune = 0;
    UInt8 lowFrequency = 0;
    UInt8 highFrequency = 0;
    UInt8 lowVelocity = 0;
    UInt8 highVelocity = 0;
    SInt16 gain = 0;
    AIFFLoop sustainLoop;
    AIFFLoop releaseLoop;
};

class CAIFF : public CFormChunkFile {
public:
    explicit CAIFF(const FSSpec& spec, SampleFileFailures::Receiver failures = kKeepFailures);

    OSType GetFileType() override;

    OSErr GetCommonChunk(CommonChunk* common);
    OSErr GetChannels(SInt16* channels);
    // The frames of the common chunk, limited to those the sound data chunk holds.
    OSErr GetFrames(UInt32* frames);
    OSErr GetSampleBits(SInt16* bits);
    OSErr GetSampleRate(Float80* rate);
    OSErr GetInstrumentChunk(InstrumentChunk* instrument);
    OSErr GetMIDIPitch(SInt8* note);
    OSErr GetLoop(UInt32* start, UInt32* end);
    OSErr GetCompression(UInt32* compression);
    // File offset of the first sample byte: the sound data chunk's header + 16 + its offset field.
    OSErr GetDataOffset(UInt64* offset);
    OSErr GetSampleData(Handle* out, int firstChannel, int lastChannel, UInt32 firstFrame,
                        UInt32 lastFrame, UInt32 leadBytes = 0);

private:
    // Where the samples begin and how many bytes of them the file holds.
    OSErr LocateSoundData(UInt64* start, UInt64* bytes);
    UInt32 FramesInData(const CommonChunk& common, UInt64 dataBytes) const;

    InstrumentChunk instrumentCache;
    CommonChunk commonCache;
};
