// The tiny test instrument as a loadable VST plug-in, for the host tests.
#include "platform/vst/VstPluginMain.h"
#include "tests/platform/vst/TinyEffect.h"

namespace {
AudioEffect* MakeTinyEffect(audioMasterCallback host) { return new TinyEffect(host); }
}  // namespace

VST_EXPORT_PLUGIN_MAIN(MakeTinyEffect)
