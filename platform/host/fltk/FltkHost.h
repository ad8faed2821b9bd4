// The real GUI host on FLTK 1.3 under X11.
//
// One Fl_Double_Window per framework window, our panes drawn through FltkPort;
// mouse and key input posted to the framework's event queue as EventRecords
// (key-down, auto-key and key-up told apart with detectable auto-repeat; Ctrl
// is the command key); modal alerts, file choosers, one-string dialogs and
// popup menus run nested loops; files dropped from a file manager arrive as
// 'hfs ' items; text goes through the system clipboard; printing uses
// Fl_Printer.
#pragma once

#include <memory>

#include "platform/powerplant/Host.h"

namespace fltkhost {

// A host on the X display named by DISPLAY; null when no display can be opened
// (the caller then keeps the framework's fallback host, which writes alerts to
// standard error and never blocks).
std::unique_ptr<PP::Host> NewFltkHost();

// Installs an FLTK host as the process's host when a display is available and
// keeps it for the life of the process; answers whether it did.
bool InstallFltkHostIfDisplay();

}  // namespace fltkhost
