// The utility library that every deliverable links: string helpers, resource
// helpers, numeric helpers, sound-resource helpers, and the file helpers
// declared here.
#pragma once

#include "foundation/utilities/NumericUtils.h"
#include "foundation/utilities/ResourceHelpers.h"
#include "foundation/utilities/SoundResourceHelpers.h"
#include "foundation/utilities/StringUtils.h"
#include "platform/carbon/Files.h"

// "Volume:Folder:...:Name" for a file. A path longer than 255 characters keeps
// its end (the file name and the folders nearest to it).
void GetFilePathName(const FSSpec* spec, Str255 path);
// Adds write permission for owner, group and others; the file system's result.
OSErr MakeWritableByAll(const FSSpec* spec);
