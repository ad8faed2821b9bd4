// The exported entry of the Audio Unit's view component.
#include "platform/host/fltk/FltkHost.h"
#include "platform/powerplant/Host.h"
#include "plugins/au/DorvuAUView.h"

namespace {
// The editor opens in the host's X window through the FLTK host, installed
// when it is first needed there.
[[maybe_unused]] const bool kDisplayHostRegistered =
    (PP::SetDisplayHostInstaller(&fltkhost::InstallFltkHostIfDisplay), true);
}  // namespace

AUGUI_VIEW_ENTRY(DorvuAUView, DorvuAUViewEntry)
