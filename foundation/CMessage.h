// Information and confirmation alerts (note and caution). These always show the
// standard alerts: the custom-error mode of CError does not apply to them.
#pragma once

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

// Gathers the error alerts of one operation into one alert: while a group
// lives (main thread), a stop alert with only an OK button is not shown but
// kept, and answered with OK; when the outermost group ends, the kept
// messages show together in one stop alert, one line each, in the order
// they came (a message already kept is not kept twice). Alerts that ask a
// question still show at once.
class StAlertGroup {
public:
    StAlertGroup();
    ~StAlertGroup();
    StAlertGroup(const StAlertGroup&) = delete;
    StAlertGroup& operator=(const StAlertGroup&) = delete;
};
