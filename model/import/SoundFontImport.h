// The SoundFont import: a SoundFont 2 file becomes, in a folder the user
// chooses, one Sound Designer II file per piece of sample data a split uses,
// one instrument file per preset and, for a file of more than one preset,
// bank files of up to 256 presets laid out as General MIDI players play them
// (GeneralMidiBanks.h). A file of one preset leaves its instrument open; the
// banks stay open. The application's ImportSoundFont calls this
// with itself as the documents' super commander and its engine.
#pragma once

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

class CDRE;
class LCommander;

// Whether the file's first bytes say it is a SoundFont (a 'RIFF' or 'RIFX'
// chunk of form 'sfbk'), however much of it follows; reads 12 bytes.
bool CallsItselfASoundFont(const FSSpec& file);

// 0 when the import ran to its end, 1 when it was cancelled or stopped by an
// error (after its message).
SInt16 ImportSoundFont(LCommander* app, FSSpec* file, CDRE* engine);

// The same into the folder dirID, without asking for one (tools and tests).
SInt16 ImportSoundFontInto(LCommander* app, const FSSpec& file, CDRE* engine, SInt32 dirID);
