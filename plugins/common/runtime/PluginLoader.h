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
    // Whether a search for a file that moved may ask the user (DialogCanFollow).
    bool userCanBeAsked = false;
};

// A dialog can follow a message only where the user sees the plug-in: its
// editor on the screen of a display.
bool DialogCanFollow(bool editorOnScreen);

// True on success (the engine is then ready) and when there is no file. The
// render gate is closed while the engine's tables are written; the load's own
// messages are shown by the model; nothing is thrown. A file that moved (a
// sample, a bank's instrument) is asked for only when the request allows it;
// else its name is left for ReportLoadedFile.
bool LoadPluginFile(CDRE& engine, TPluginRenderer& renderer, const PluginLoadRequest& request) noexcept;
