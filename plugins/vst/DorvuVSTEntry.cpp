// The exported entry of DorvuVST.so: hosts call VSTPluginMain (or main), which
// asks the host's version and makes one effect.
#include "platform/vst/VstPluginMain.h"
#include "plugins/vst/DorvuVST.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return new DorvuVST(audioMaster); }

VST_EXPORT_PLUGIN_MAIN(createEffectInstance)
