// The exported entry of DorvuVST.so: hosts call VSTPluginMain (or main), which
// asks the host's version and makes one effect.
#include "platform/host/fltk/FltkHost.h"
#include "platform/powerplant/Host.h"
#include "platform/vst/VstPluginMain.h"
#include "plugins/vst/DorvuVST.h"

namespace {
// The editor opens in the host's X window through the FLTK host, installed
// when it is first needed there.
[[maybe_unused]] const bool kDisplayHostRegistered =
    (PP::SetDisplayHostInstaller(&fltkhost::InstallFltkHostIfDisplay), true);
}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return new DorvuVST(audioMaster); }

VST_EXPORT_PLUGIN_MAIN(createEffectInstance)
