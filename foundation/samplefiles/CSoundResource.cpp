/*
 * Loads one 'snd ' resource by ID from a file's resource fork into a handle detached from the
 * file, then locates and caches its sound header so the base frequency can be read as a note.
 * LoadResource opens the file read-only just for the load and closes it on success and on failure,
 * while a scope object puts back whichever resource file was current before. GetSoundHeader and
 * GetMIDIPitch load lazily: a non-zero encoding marks a cached header, and each new load resets it
 * to zero so the header is located again.
 */
#include "foundation/samplefiles/CSoundResource.h"

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/Sound.h"

namespace {

constexpr ResType kSoundType = FourCC("snd ");

// Makes a resource file current for a scope and restores the previous one on every path.
class CurrentResFileScope {
public:
    CurrentResFileScope() : previous(CurResFile()) {}
    ~CurrentResFileScope() { UseResFile(previous); }

private:
    SInt16 previous;
};

}  // namespace

CSoundResource::CSoundResource(const FSSpec& spec, SInt16 id, SampleFileFailures::Receiver failures)
    : mFailures(failures), resourceID(id), fileSpec(spec) {}

CSoundResource::~CSoundResource() {
    CloseFile();
    DisposeHandle(sound);
}

void CSoundResource::CloseFile() {
    if (!isOpen) return;
    CloseResFile(refNum);
    isOpen = 0;
    refNum = -1;
}

OSErr CSoundResource::LoadResource() {
    // Every return below, including the failures, runs the destructor, so the caller's current
    // resource file is the same afterwards.
    CurrentResFileScope restore;
    if (!isOpen) {
        // Read-only: reading a sound must work on locked files too.
        refNum = FSpOpenResFile(&fileSpec, fsRdPerm);
        // FSpOpenResFile gives -1 on failure; ResError supplies the reason for the message, but
        // the caller gets 1, not that code.
        if (refNum == -1) {
            DoError("CSoundResource::OpenFile - Error opening file."_p, ResError());
            return 1;
        }
        isOpen = 1;
    }
    UseResFile(refNum);
    Handle resource = Get1Resource(kSoundType, resourceID);
    OSErr err = ResError();
    if (resource == nullptr || err != noErr) {
        // Get1Resource can return null without setting an error, so resNotFound is substituted to
        // keep the result non-zero.
        if (err == noErr) err = resNotFound;
        DoError("CSoundResource::LoadResource - Error loading resource."_p, err);
        CloseFile();
        return err;
    }
    // Detaching lets the handle outlive CloseResFile below, and locking keeps it in place for
    // GetSoundHeader, which reads through *sound.
    DetachResource(resource);
    HLock(resource);
    DisposeHandle(sound);  // a sound loaded before
    sound = resource;
    encoding = 0;
    CloseFile();
    return noErr;
}

OSErr CSoundResource::GetSoundHeader() {
    if (encoding != 0) return noErr;
    OSErr err = LoadResource();
    if (err != noErr) return err;

    SInt32 offset = 0;
    err = GetSoundHeaderOffset(sound, &offset);
    SoundHeaderInfo located;
    if (err == noErr)
        err = ReadSoundHeader(reinterpret_cast<const UInt8*>(*sound), UInt32(GetHandleSize(sound)),
                              UInt32(offset), &located);
    // An unrecognised encoding is reported without a code and returned as 1; the cached encoding
    // stays 0, so the next call loads again.
    if (err == kUnknownSoundEncoding) {
        DoError("CSoundResource::GetSoundHeader - Unrecognised sound resource type."_p, noErr);
        return 1;
    }
    if (err != noErr) {
        DoError("CSoundResource::GetSoundHeader - Error locating sound header."_p, err);
        return err;
    }
    header = located;
    encoding = located.encoding;
    return noErr;
}

OSErr CSoundResource::GetMIDIPitch(UInt8* note) {
    if (encoding == 0) {
        OSErr err = GetSoundHeader();
        if (err != noErr) return err;
    }
    *note = header.baseFrequency;
    return noErr;
}
