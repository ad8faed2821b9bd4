// Loading the file of a plug-in's settings into its engine: an instrument
// ('DRIN') into slot 0 on channel 1, or a whole bank ('DRBN'). The engine must
// be unloaded first (the plug-ins do that themselves, as they announce it).
#pragma once

#include "engine/CDRE.h"
#include "plugins/common/DorvuVSTProgram.h"
#include "plugins/common/runtime/PluginRenderer.h"

struct PluginLoadRequest {
    FSSpec file;
    SInt16 maxVoices = kDefaultVoices;
    SInt16 headroomStep = 0;
    bool stream = false;
    bool showProgress = false;
};

// True on success (the engine is then ready) and when there is no file. The
// render gate is closed while the engine's tables are written; the load's own
// messages are shown by the model; nothing is thrown.
bool LoadPluginFile(CDRE& engine, TPluginRenderer& renderer, const PluginLoadRequest& request) noexcept;

// What a host user is shown of the settings' file after a load: its name, or
// "Missing: " and the name of the file that the load, or the settings before
// it, did not find (the user's search for it found nothing).
void ShowFileName(Str255 out, const DorvuVSTProgram& program);
