// Connecting to the X server named by DISPLAY at start-up.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace fltkhost {

// Seconds a connection that the server refuses or drops for a moment (it is
// starting, or resetting) is tried again before giving up.
constexpr double kDisplayRetrySeconds = 2.0;

// A connection to the display `name`; null when there is none. An X server
// started without -noreset (Xvfb, as tests and scripts often start it) resets
// when its last client leaves and meanwhile refuses new connections ("try
// again") or drops them, or its socket file was taken away while it still
// listens: such a refusal is tried again for a moment. No server at all
// fails at once.
Display* ConnectToDisplay(const std::string& name);

}  // namespace fltkhost
