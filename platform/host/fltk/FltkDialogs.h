// Helpers shared by the host's own modal dialogs.
#pragma once

#include <string>

class Fl_Input;
class Fl_Window;

namespace fltkhost {

// A text shown as typed in an FLTK label ('@' and '&' have meanings there).
std::string FltkLabel(const std::string& text);

// The title of a modal window without a name of its own (an alert): the
// program's name, as desktop programs title their message boxes.
std::string ApplicationName();

// Shows `window` modally, placed on the main screen, with the keyboard focus once
// shown (in `field`, its text selected so that typing replaces it, when
// given), and runs a nested event loop until it is hidden.
void RunModal(Fl_Window& window, Fl_Input* field = nullptr);

}  // namespace fltkhost
