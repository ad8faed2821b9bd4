// Sound Designer II sample files, read and written: the samples are the whole
// data fork (big-endian, interleaved by channel); sample size, rate, channel
// count and loop are resources of the resource fork ('STR ' 1000, 1001, 1002
// and 'sdLL' 1000).
//
// A writer creates the file with both forks through the framework file's
// CreateNewFile first. Each query and setter then opens the fork it needs for
// its own use and closes it again, leaving the current resource file as it
// was; every failure returns 1, nothing throws. Failures with words for the
// user are reported to the file's SampleFileFailures.
#pragma once

#include "foundation/samplefiles/SampleFileFailures.h"
#include "foundation/samplefiles/SampleFrames.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/LFileStream.h"

class CSDII : public LFileStream {
public:
    explicit CSDII(const FSSpec& spec, SampleFileFailures::Receiver failures = kKeepFailures);
    ~CSDII() override;

    OSErr GetSampleBits(SInt16* bits);
    OSErr GetChannels(SInt16* channels);
    OSErr GetSampleRate(double* rate);
    // Whole frames of the data fork; 0 when channels are 0 or the sample size unsupported.
    OSErr GetFrames(UInt32* frames);
    // Start and inclusive end frame of the loop; 0, 0 when there is none.
    OSErr GetLoop(UInt32* start, UInt32* end);
    OSErr GetSampleData(Handle* out, int firstChannel, int lastChannel, UInt32 firstFrame,
                        UInt32 lastFrame, UInt32 leadBytes = 0);

    OSErr SetSampleBits(SInt16 bits);
    OSErr SetChannels(SInt16 channels);
    OSErr SetSampleRate(double rate);
    // end is the last frame of the loop; the file stores the frame after it.
    OSErr SetLoop(UInt32 start, UInt32 end);
    OSErr SetSampleData(Handle* data);
    OSErr SetStereoSampleData(Handle* left, Handle* right);

    SampleFileFailures& Failures() { return mFailures; }

    UInt8 sampleBytes = 0;      // as last set by SetSampleBits
    Boolean bigEndianData = 1;  // samples and loop record are big-endian

    // Keeps the resource fork open for the getters and setters called in its
    // scope, so that it is read once instead of once per call. A scope
    // inside another uses the fork the outer one holds. Held for reading, it
    // also keeps the data fork's length once asked for.
    class HeldFork {
    public:
        HeldFork(CSDII& file, SInt8 permission);
        ~HeldFork() { Close(); }
        HeldFork(const HeldFork&) = delete;
        HeldFork& operator=(const HeldFork&) = delete;
        // Closes the fork if this scope opened it (writing what changed);
        // the Resource Manager's result.
        OSErr Close();

    private:
        CSDII& mFile;
        SInt16 mPrevious;
        bool mOpened = false;
    };

    // Keeps the resource fork open across the setters called in its scope,
    // their changes in memory, so that a new file's fork is written once (by
    // Commit), not once per setter.
    class HeaderWrite {
    public:
        explicit HeaderWrite(CSDII& file) : mFork(file, fsRdWrPerm) {}
        HeaderWrite(const HeaderWrite&) = delete;
        HeaderWrite& operator=(const HeaderWrite&) = delete;
        // Writes the fork and closes it; 1 when it could not be written.
        OSErr Commit() { return mFork.Close() == noErr ? OSErr(noErr) : OSErr(1); }

    private:
        StResourceWriteBatch mBatch;
        HeldFork mFork;
    };

private:
    class ResourceForkScope;
    SampleFileFailures mFailures;
    SInt16 mHeldFork = -1;  // the fork a HeldFork keeps open
    bool mHeldForReading = false;
    UInt64 mHeldDataLength = 0;
    bool mHeldDataLengthKnown = false;
    // The data fork's length (kept while the fork is held for reading); false
    // when the data fork cannot be opened.
    bool DataForkLength(UInt64* length);
    // The text of 'STR ' id; false when the file has no fork or no such resource.
    bool ReadText(ResID id, Str255 text, bool* hasFork);
    bool ReadNumber(ResID id, SInt32* number, bool* hasFork);
    OSErr WriteResource(ResType type, ResID id, ConstStr255Param name, const void* data, SInt32 size);
    OSErr WriteNumber(ResID id, ConstStr255Param name, SInt32 number);
};
