// Sound Designer II sample files, read and written: the samples are the whole
// data fork (big-endian, interleaved by channel); sample size, rate, channel
// count and loop are resources of the resource fork ('STR ' 1000, 1001, 1002
// and 'sdLL' 1000).
//
// Each query and setter opens the resource fork for its own use and closes it
// again, leaving the current resource file as it was; every failure returns 1.
#pragma once

#include "foundation/samplefiles/SampleFrames.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

class CSDII {
public:
    explicit CSDII(const FSSpec& spec);
    virtual ~CSDII();
    CSDII(const CSDII&) = delete;
    CSDII& operator=(const CSDII&) = delete;

    // Creates the file with both forks; the File or Resource Manager's error.
    OSErr CreateNewFile(OSType creator, OSType fileType, ScriptCode scriptCode = 0);
    const FSSpec& GetSpecifier() const { return fileSpec; }

    OSErr GetSampleBits(SInt16* bits);
    OSErr GetChannels(SInt16* channels);
    OSErr GetSampleRate(double* rate);
    // Whole frames of the data fork; 0 when channels are 0 or the sample size unsupported.
    OSErr GetFrames(UInt32* frames);
    // Start and inclusive end frame of the loop; 0, 0 when there is none.
    OSErr GetLoop(UInt32* start, UInt32* end);
    OSErr GetSampleData(Handle* out, int firstChannel, int lastChannel, UInt32 firstFrame,
                        UInt32 lastFrame);

    OSErr SetSampleBits(SInt16 bits);
    OSErr SetChannels(SInt16 channels);
    OSErr SetSampleRate(double rate);
    // end is the last frame of the loop; the file stores the frame after it.
    OSErr SetLoop(UInt32 start, UInt32 end);
    OSErr SetSampleData(Handle* data);
    OSErr SetStereoSampleData(Handle* left, Handle* right);

    UInt8 sampleBytes = 0;      // as last set by SetSampleBits
    Boolean bigEndianData = 1;  // samples and loop record are big-endian

private:
    class ResourceForkScope;
    // The text of 'STR ' id; false when the file has no fork or no such resource.
    bool ReadText(ResID id, Str255 text, bool* hasFork);
    bool ReadNumber(ResID id, SInt32* number, bool* hasFork);
    OSErr WriteResource(ResType type, ResID id, ConstStr255Param name, const void* data, SInt32 size);
    OSErr WriteNumber(ResID id, ConstStr255Param name, SInt32 number);

    FSSpec fileSpec;
};
