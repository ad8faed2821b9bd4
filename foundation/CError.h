// Error alerts. Every error a user must see is shown on the spot through these
// static operations: a stop alert (661..667 layouts of the deliverable), or the
// self-built error window of CCustomError while the custom-error mode is on
// (the plug-ins switch it on; their alert layouts are not in the host's chain).
//
// Numbers are SInt32 and shown as NumToString gives them. Because SInt32 is
// int, a literal 0 is an exact match for the number overloads, so
// DoError(text, 0) picks the number form rather than the (text, text2) form.
#pragma once

#include "platform/carbon/MacTypes.h"

class CError {
public:
    // The custom-error mode: false at program start.
    static Boolean fCustomError;

    static void DoError(ConstStr255Param text);
    static void DoError(ConstStr255Param text, ConstStr255Param text2);
    static void DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3);
    static void DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3,
                        ConstStr255Param text4);
    static void DoError(ConstStr255Param text, SInt32 number);
    static void DoError(ConstStr255Param text, SInt32 number, SInt32 number2);

    static void UseCustomError();
    static void DontUseCustomError();
};

// Alert resource IDs of the deliverables' alert layouts.
enum : SInt16 {
    kNoteAlertOneText = 661,
    kNoteAlertTexts = 662,
    kCautionAlertConfirm = 663,
    kStopAlertOneText = 666,
    kStopAlertTexts = 667,
};
