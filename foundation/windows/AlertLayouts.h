// The alert layouts every deliverable shares, keyed by their ALRT resource ID:
// the kind of alert, its text with the parameter texts ^0..^3, and its buttons
// with the item numbers they answer.
#pragma once

#include <vector>

#include "platform/carbon/MacTypes.h"
#include "platform/powerplant/Host.h"

struct AlertLayout {
    ResID alertID;
    PP::AlertKind kind;
    const char* text;  // UTF-8; ^0..^3 stand for the parameter texts
    std::vector<PP::AlertRequest::Button> buttons;
    SInt16 defaultItem;  // Return and Enter
    SInt16 cancelItem;   // Escape; 0 = none
};

// The layout of an alert, or null when no deliverable defines that ID.
const AlertLayout* FindAlertLayout(ResID alertID);
