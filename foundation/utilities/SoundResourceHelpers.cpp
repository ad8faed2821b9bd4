/*
 * Thin wrappers over the Resource and Sound Managers: playing a 'snd ' resource, locating its
 * header, and disposing of a channel together with its record.
 */
#include "foundation/utilities/SoundResourceHelpers.h"

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

OSErr PlaySndResource(ResID id) {
    Handle sound = GetResource(FourCC("snd "), id);
    if (!sound) {
        const OSErr err = ResError();
        // A null handle with no pending error still reports resNotFound.
        return err != noErr ? err : OSErr(resNotFound);
    }
    const OSErr err = SndPlay(nullptr, sound, false);
    ReleaseResource(sound);
    return err;
}

Ptr MyGetSoundHeader(Handle sndHandle) {
    SInt32 offset = 0;
    if (GetSoundHeaderOffset(sndHandle, &offset) != noErr) return nullptr;
    return *sndHandle + offset;
}

OSErr MyDisposeSndChannel(SndChannelPtr chan, Boolean quietNow) {
    const OSErr err = SndDisposeChannel(chan, quietNow);
    DisposePtr(reinterpret_cast<Ptr>(chan));
    return err;
}
