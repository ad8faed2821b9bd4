// Helpers for 'snd ' resources and sound channels.
#pragma once

#include "platform/carbon/MacTypes.h"
#include "platform/carbon/Sound.h"

// Plays the 'snd ' resource id of the current resource chain synchronously.
// The Resource Manager's error when it is missing, else the Sound Manager's result.
OSErr PlaySndResource(ResID id);
// The sound header inside a 'snd ' resource handle, or null when it cannot be found.
Ptr MyGetSoundHeader(Handle sndHandle);
// Disposes of a channel and frees its record; the Sound Manager's result.
OSErr MyDisposeSndChannel(SndChannelPtr chan, Boolean quietNow);
