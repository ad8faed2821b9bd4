// The exported entry of a VST plug-in .so. Hosts look for VSTPluginMain and,
// older ones, for `main`; both are exported with default visibility while
// the rest of the plug-in stays hidden (link the module with -Bsymbolic).
#pragma once

#include "AudioEffect.h"

namespace vst {

using EffectFactory = AudioEffect* (*)(audioMasterCallback audioMaster);

// Asks the host for its version (a host that answers 0 gets no plug-in), then
// makes the effect. Null on any failure; no exception leaves.
AEffect* PluginMain(audioMasterCallback audioMaster, EffectFactory factory) noexcept;

}  // namespace vst

// Use once per plug-in, at namespace scope, with the effect's factory function.
#define VST_EXPORT_PLUGIN_MAIN(factory)                                                                    \
    extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {   \
        return vst::PluginMain(host, factory);                                                             \
    }                                                                                                      \
    extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMainOldName(audioMasterCallback)   \
        __asm__("main");                                                                                   \
    extern "C" AEffect* VSTPluginMainOldName(audioMasterCallback host) { return vst::PluginMain(host, factory); }
