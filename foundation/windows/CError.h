// Error alerts. Every error a user must see is shown on the spot through these
// static operations: a stop alert (661..667 layouts of the deliverable), or the
// self-built error window of CCustomError while the custom-error mode is on
// (the plug-ins switch it on; their alert layouts are not in the host's chain).
//
// Numbers are SInt32 and shown as NumToString gives them. Because SInt32 is
// int, a literal 0 is an exact match for the number overloads, so
// DoError(text, 0) picks the number form rather than the (text, text2) form.
#pragma once

#include <string>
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

    // One error as raised: its parts (a number as NumToString gives it), or
    // the lines of several errors shown together.
    struct Message {
        std::vector<std::vector<std::string>> lines;
        bool operator==(const Message&) const = default;
    };

private:
    friend class StHeldErrors;
    // Shows the error at once, or keeps it in this thread's innermost hold.
    static void Raise(Message message);
    // Shows the error, in a stop alert or the custom window.
    static void Show(const Message& message);
};

// Holds the errors of its scope (CError, in either mode) instead of showing
// them at once, on the thread that made it. At its end (or Release) it lets
// them through, to the hold around it or onto the screen: each as it came
// (Shown::Each), for a caller that reports a failure of the whole in one
// message of its own and otherwise lets them be; or all in one alert, one
// line each, a line already kept not kept twice (Shown::Together), for the
// steps of one action that failed. Drop forgets what it holds. Alerts that
// inform or ask (CMessage) are never held.
class StHeldErrors {
public:
    enum class Shown { Each, Together };
    explicit StHeldErrors(Shown shown = Shown::Each);
    ~StHeldErrors();
    StHeldErrors(const StHeldErrors&) = delete;
    StHeldErrors& operator=(const StHeldErrors&) = delete;

    void Release();
    void Drop();

private:
    friend class CError;
    void Keep(CError::Message message);

    Shown mShown;
    StHeldErrors* mOuter;
    std::vector<CError::Message> mHeld;
};

// Alert resource IDs of the deliverables' alert layouts.
enum : SInt16 {
    kNoteAlertOneText = 661,
    kNoteAlertTexts = 662,
    kCautionAlertConfirm = 663,
    kStopAlertOneText = 666,
    kStopAlertTexts = 667,
};
