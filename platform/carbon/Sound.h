// 'snd ' resource layout helpers.
#pragma once

#include "MacTypes.h"

enum : UInt8 { stdSH = 0x00, extSH = 0xFF, cmpSH = 0xFE };
enum : UInt16 { bufferCmd = 81, soundCmd = 80, dataOffsetFlag = 0x8000 };

// Offset of the sound header inside a 'snd ' resource (format 1 or 2), checked
// against the handle's size: noErr, or badFormat when the bytes do not hold it.
enum : OSErr { badFormat = -206 };
OSErr GetSoundHeaderOffset(Handle sndHandle, SInt32* offset);

// The Sound Manager's version; majorRev is the top byte of the Mac's answer.
struct NumVersion {
    UInt8 majorRev = 0;
    UInt8 minorAndBugRev = 0;
    UInt8 stage = 0;
    UInt8 nonRelRev = 0;
};
NumVersion SndSoundManagerVersion();

// Sound channels. This layer has no sound output of its own: SndPlay checks a
// 'snd ' resource and answers unimpErr for a well-formed one (badFormat else).
enum : OSErr { badChannel = -205 };
struct SndChannel;
using SndChannelPtr = SndChannel*;
OSErr SndPlay(SndChannelPtr chan, Handle sndHandle, Boolean async);
// Ends a channel's sound; its record stays the caller's. badChannel for null.
OSErr SndDisposeChannel(SndChannelPtr chan, Boolean quietNow);
