// The utility library that every deliverable links: string helpers, data-fork
// fields, resource helpers, numeric helpers, sound-resource helpers, and the
// file helpers declared here.
#pragma once

#include "foundation/DataForkFields.h"
#include "foundation/NumericUtils.h"
#include "foundation/ResourceHelpers.h"
#include "foundation/SoundResourceHelpers.h"
#include "foundation/StringUtils.h"
#include "platform/carbon/Files.h"

// "Volume:Folder:...:Name" for a file. A path longer than 255 characters keeps
// its end (the file name and the folders nearest to it).
void GetFilePathName(const FSSpec* spec, Str255 path);
// Adds write permission for owner, group and others; the file system's result.
OSErr MakeWritableByAll(const FSSpec* spec);
