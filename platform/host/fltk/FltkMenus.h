// The menu bar of document windows and popup menus, built from the
// framework's menu model each time they open.
#pragma once

#include "platform/powerplant/Host.h"

class Fl_Widget;

namespace fltkhost {

class FltkHost;

constexpr int kMenuBarHeight = 25;

// A menu bar for a window (a child of the window being built): asks the
// host's menu client for the current menus before it opens and reports the
// chosen item with the window.
Fl_Widget* NewMenuBar(FltkHost& host, PP::HostWindowClient& window, int width);

// Asks the menu client again (titles or items changed).
void RebuildMenuBar(Fl_Widget* menuBar);

// Pops up `menu` with `currentItem` under the global point; the item chosen
// (1-based, separators counted), 0 for none.
SInt16 RunPopupMenu(const PP::MenuSpec& menu, SInt16 currentItem, Point where);

}  // namespace fltkhost
