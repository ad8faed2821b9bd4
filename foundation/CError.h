// Error alerts. Every error a user must see is shown on the spot through these
// static operations: a stop alert (661..667 layouts of the deliverable), or the
// self-built error window of CCustomError while the custom-error mode is on
// (the plug-ins switch it on; their alert layouts are not in the host's chain).
//
// Numbers are SInt32 and shown as NumToString gives them. Because SInt32 is
// int, a literal 0 is an exact match for the number overloads, so
// DoError(text, 0) picks the number form rather than the (text, text2) form.
#pragma once

#include <functional>
#include <vector>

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

private:
    friend class StHeldErrors;
    // True when a hold has taken the error instead of showing it.
    static bool Held(std::function<void()> show);
};

// Holds the errors of its scope instead of showing them at once, for a caller
// that reports a failure of the whole in one message of its own: on success
// it lets the held errors through in order (Release, or at the end of the
// scope); on failure it drops them (Drop) and says what failed. Holds nest:
// an inner one passes what it releases to the outer one.
class StHeldErrors {
public:
    StHeldErrors();
    ~StHeldErrors();
    StHeldErrors(const StHeldErrors&) = delete;
    StHeldErrors& operator=(const StHeldErrors&) = delete;

    void Release();
    void Drop();

private:
    friend class CError;
    StHeldErrors* mOuter;
    std::vector<std::function<void()>> mHeld;
};

// Alert resource IDs of the deliverables' alert layouts.
enum : SInt16 {
    kNoteAlertOneText = 661,
    kNoteAlertTexts = 662,
    kCautionAlertConfirm = 663,
    kStopAlertOneText = 666,
    kStopAlertTexts = 667,
};
