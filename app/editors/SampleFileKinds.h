// Which sample files an instrument row takes: by file type, or for other
// types by the name's last four characters (exact case).
#pragma once

#include "platform/carbon/Files.h"

// The row kind of a file: -1 AIFF/AIFC, -2 Sound Designer II, -3 WAVE, 0 none.
SInt16 SampleKindOfType(OSType fileType);
SInt16 SampleKindOfName(ConstStr255Param name);
SInt16 SampleKindOf(const FSSpec& spec, OSType fileType);
// The file chooser's filter: folders and unreadable items, sample files, and
// files whose resource fork holds a 'snd ' resource.
bool SampleFileFilter(const FSSpec& spec, OSType fileType);
// The root key a sample file carries (AIFF instrument chunk, WAVE 'smpl'), or 60.
SInt8 RootKeyOfSampleFile(const FSSpec& spec, SInt16 kind);
