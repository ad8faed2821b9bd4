// File names for what an import writes, made from names read from the file
// being imported (SoundFont presets and samples, SampleCell regions, the
// names sources were found under). Such a name is text, never a path: it
// becomes exactly one new file name inside the chosen folder.
#pragma once

#include <string>

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

namespace import {

// The file name a name read from a file gives: leading dots, blanks, "/" and
// NULs go (no hidden files, no "." or "..", nothing that looks like a
// sidecar or a save's work file), each other "/" and NUL becomes "-", and the
// rest is cut to maxBytes (at most 63) on a UTF-8 character boundary;
// fallback when nothing is left.
std::string FileNameFromText(const std::string& text, const std::string& fallback, std::size_t maxBytes);

// The spec of a new file in the folder dirID named after text as
// FileNameFromText makes it; when an entry of that name exists (a file, a
// folder, a link, even a dangling one), the name cut so that it, a blank and
// n fit in maxBytes, for n = 1, 2, 3, ... False when the folder cannot be
// used or no free name was found.
bool NewFileInFolder(SInt32 dirID, ConstStr255Param text, ConstStr255Param fallback, std::size_t maxBytes,
                     FSSpec* out);

}  // namespace import
