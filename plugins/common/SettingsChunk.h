// The settings chunk: the plug-ins' records as the host keeps them in its
// song. Big-endian; a version byte (2 as written, 1 and 2 read), then per
// record the file name's length L, the file's alias record when L is not 0,
// headroom step and voice limit (2 bytes each), the 24-byte program name and,
// from version 2 on, the stream flag.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/carbon/Aliases.h"
#include "platform/carbon/MacTypes.h"
#include "plugins/common/DorvuVSTProgram.h"

constexpr UInt8 kSettingsChunkVersion = 2;

// What differs between the two plug-ins: their messages and headroom range.
struct SettingsChunkTexts {
    ConstStr255Param laterVersion;
    ConstStr255Param errorLocating;
    ConstStr255Param errorCreatingAlias;
    ConstStr255Param errorSaving;
    SInt16 maxHeadroomStep;
};
extern const SettingsChunkTexts kAUSettingsTexts;
extern const SettingsChunkTexts kVSTSettingsTexts;

// The search for a file whose alias no longer resolves (DRDoc::FindInstOrBank):
// sets found's name to length 0 when nothing was found.
using FindMovedFileProc = void (*)(AliasHandle alias, FSSpec& found);

// The chunk of `count` records in a new handle (the caller disposes of it), or
// null after showing "Error saving ..." when memory runs out. Each record
// keeps the file reference it writes. A record whose file is missing, or
// cannot be given an alias, writes the reference it was read or last written
// with; without one, its alias's failure is shown and it is written without a
// file.
Handle WriteSettingsChunk(DorvuVSTProgram* programs, std::size_t count, const SettingsChunkTexts& texts);

// Reads up to `count` records from the host's bytes (which are only read) and
// returns the number of bytes read: 0 for no data or a refused version (which
// shows the later-version message and changes nothing). Reading stops at the
// first field that the bytes do not wholly hold, and at an alias whose size
// field does not fit the bytes that remain; fields after the stop keep their
// values. Numbers are clamped to what the engine takes. A file that is not
// found (after the search) or whose alias is damaged leaves its record
// without a file, keeping the reference as read (HasMissingFile).
SInt32 ReadSettingsChunk(const void* data, SInt32 size, DorvuVSTProgram* programs, std::size_t count,
                         const SettingsChunkTexts& texts, FindMovedFileProc findMovedFile);
