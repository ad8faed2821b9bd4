// The exported entry of the Audio Unit's view component.
#include "plugins/au/DorvuAUView.h"

AUGUI_VIEW_ENTRY(DorvuAUView, DorvuAUViewEntry)
