// Information and confirmation alerts (note and caution). These always show the
// standard alerts: the custom-error mode of CError does not apply to them.
#pragma once

#include <string>
#include <vector>

#include "platform/carbon/MacTypes.h"

class CMessage {
public:
    static void DoMessage(ConstStr255Param text);
    static void DoMessage(ConstStr255Param text, ConstStr255Param text2);
    static void DoMessage(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3);
    static void DoMessage(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3,
                          ConstStr255Param text4);
    static void DoMessage(ConstStr255Param text, SInt32 number);
    static void DoMessage(ConstStr255Param text, SInt32 number, SInt32 number2);

    // Caution alert 663; the item hit (2 is the button that continues).
    static SInt16 ConfirmAction(ConstStr255Param text);
};

// Shows the standard alert `alertID` with the parameter texts ^0..^3 (a null
// text is empty) and returns the item hit; 0 when no such alert exists.
SInt16 RunStandardAlert(ResID alertID, ConstStr255Param text0, ConstStr255Param text1 = nullptr,
                        ConstStr255Param text2 = nullptr, ConstStr255Param text3 = nullptr);

// The text the standard alert `alertID` shows with the parameter texts ^0..^3
// (missing ones empty); empty when no such alert exists.
std::string StandardAlertText(ResID alertID, const std::vector<std::string>& params);

// Shows the standard alert `alertID` (its kind and buttons) with `message` as
// its whole text; the item hit, 0 when no such alert exists.
SInt16 ShowStandardAlert(ResID alertID, std::string message);
