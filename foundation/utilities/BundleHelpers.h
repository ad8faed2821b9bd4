// Bundle helpers: the version of a deliverable's bundle as a length-prefixed
// "major.minor.revision" text (the About box, the plug-ins' editors), and file
// specs of where the running code lives.
//
// On Linux a bundle is what a deliverable registers (CFBundle.h): the main
// bundle is the application, whose executable is this process's
// (/proc/self/exe); its "package" is the folder that holds the executable.
#pragma once

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"
#include "platform/corefoundation/CFString.h"

// The version every deliverable of ours registers its bundle with, in the
// 'vers' layout: 3.7.3, final.
inline constexpr UInt32 kDorvuBundleVersion = 0x03738000;

// The main bundle's version into `out`; `out` is untouched without a main bundle.
void GetBundleVersionStr(unsigned char* out);
// The version of the bundle with that identifier; `out` is untouched when none is registered.
void GetAnyBundleVersionStr(CFStringRef bundleID, unsigned char* out);
// The version text of a 'vers'-layout number: the major byte as a plain
// number, then the minor and revision nibbles of the next byte.
void VersionNumberToStr(UInt32 version, unsigned char* out);

// The folder that holds the application (its package); fnfErr without a main bundle.
OSErr GetApplicationPackageFSSpecFromBundle(FSSpec* out);
// The application's executable file; fnfErr without a main bundle.
OSErr GetExecutableParentFSSpecFromBundle(FSSpec* out);
// The working folder (HGetVol) on the volume of the file that holds resource
// (resType, 0); resNotFound when there is no such resource.
OSErr GetExecutableParentFSSpec(OSType resType, FSSpec* out);
