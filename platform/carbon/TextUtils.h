// Small text, time and system utilities.
#pragma once

#include "MacTypes.h"

void NumToString(SInt32 number, Str255 text);
// Optional sign, then digits; stops at the first non-digit; wraps at 32 bits; "" is 0.
void StringToNum(ConstStr255Param text, SInt32* number);

UInt32 TickCount();             // 60 Hz since the process started
void GetDateTime(UInt32* secs); // seconds since 1904-01-01
SInt16 Random();                // the QuickDraw generator: -32767..32767
extern SInt32 qd_randSeed;
void SysBeep(SInt16 duration);  // rings the host's bell (FLTK, or the terminal)
// Where SysBeep goes; the GUI host installs its own.
using SysBeepHook = void (*)(SInt16 duration);
void SetSysBeepHook(SysBeepHook hook);

// Gestalt answers describing this system (file calls, folder support, sound, ...).
OSErr Gestalt(OSType selector, SInt32* response);
enum : OSType {
    gestaltFindFolderAttr = 0x666F6C64,  // 'fold'
    gestaltFSAttr = 0x66732020,          // 'fs  '
    gestaltSoundAttr = 0x736E6420,       // 'snd '
    gestaltQuickTimeVersion = 0x71746D20, // 'qtim'
    gestaltSystemVersion = 0x73797376,   // 'sysv'
};
enum : SInt32 { gestaltFindFolderPresent = 0, gestaltHasFSSpecCalls = 1 };
