// One 'snd ' resource of a file, loaded detached from the file, and its root key.
// Application only.
#pragma once

#include "foundation/samplefiles/SampleFileFailures.h"
#include "foundation/samplefiles/SoundHeader.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

class CSoundResource {
public:
    CSoundResource(const FSSpec& spec, SInt16 id, SampleFileFailures::Receiver failures = kKeepFailures);
    virtual ~CSoundResource();
    CSoundResource(const CSoundResource&) = delete;
    CSoundResource& operator=(const CSoundResource&) = delete;

    void CloseFile();
    // Loads the sound from the file (opened read-only); 0 or the failure code.
    OSErr LoadResource();
    // Loads the sound if needed and locates its header, checked against the sound's bytes.
    OSErr GetSoundHeader();
    // The header's base frequency; the note is not written on failure.
    OSErr GetMIDIPitch(UInt8* note);
    SampleFileFailures& Failures() { return mFailures; }

    // The located header; valid after GetSoundHeader returned 0.
    const SoundHeaderInfo& GetHeaderInfo() const { return header; }
    Handle GetSound() const { return sound; }

private:
    void DoError(ConstStr255Param text, OSErr error) { mFailures.Report(text, error); }

    SampleFileFailures mFailures;
    Boolean isOpen = 0;
    SInt16 refNum = -1;
    SInt16 resourceID;
    FSSpec fileSpec;
    Handle sound = nullptr;
    UInt8 encoding = 0;  // non-zero once a header with a non-zero encoding is located
    SoundHeaderInfo header;
};
