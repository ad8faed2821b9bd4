// Helpers shared by the host's own modal dialogs.
#pragma once

#include <string>

class Fl_Window;

namespace fltkhost {

// A text shown as typed in an FLTK label ('@' and '&' have meanings there).
std::string FltkLabel(const std::string& text);

// Shows `window` modally, placed on the main screen, and runs a nested event
// loop until it is hidden.
void RunModal(Fl_Window& window);

}  // namespace fltkhost
