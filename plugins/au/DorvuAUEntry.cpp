// The exported entries of DorvuAU.so: the component entry DorvuAUEntry and the
// list of components it offers (read by hosts to find the entry).
#include "platform/ausdk/ComponentEntryPoint.h"
#include "plugins/au/DorvuAU.h"
#include "plugins/au/DorvuAUBundle.h"
#include "plugins/au/DorvuAUView.h"

AUSDK_COMPONENT_ENTRY(DorvuAU, DorvuAUEntry)

AUSDK_EXPORT_COMPONENTS({DorvuAUDescription(), kDorvuAUName, kDorvuAUVersion, "DorvuAUEntry", DorvuAUEntry},
                        {DorvuAUViewDescription(), kDorvuAUViewName, kDorvuAUVersion, "DorvuAUViewEntry", DorvuAUViewEntry})
