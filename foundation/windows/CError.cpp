/*
 * Each DoError call becomes a Message with one line of string parts, which Raise either hands to
 * the calling thread's innermost StHeldErrors or shows at once. Show joins the lines with line
 * breaks. In custom-error mode each line is formatted by CCustomError::JoinedText and shown in the
 * custom window; otherwise each line is expanded into its stop alert's text. Holds form a
 * per-thread stack through tHold and mOuter. Release and Drop pop their hold before doing anything
 * else.
 */
#include "foundation/windows/CError.h"

#include <algorithm>
#include <utility>

#include "foundation/windows/CCustomError.h"
#include "foundation/windows/CMessage.h"
#include "platform/carbon/TextUtils.h"

Boolean CError::fCustomError = false;

namespace {

// The innermost hold of each thread: a thread's holds keep its own errors.
thread_local StHeldErrors* tHold = nullptr;

std::string Text(ConstStr255Param text) {
    // A null text gives an empty string; otherwise the length byte text[0] gives the count of
    // characters that follow it.
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string NumberText(SInt32 number) {
    Str255 text;
    NumToString(number, text);
    return Text(text);
}

// The outer braces build the Message and the inner ones its lines, so every part given lands in
// one single line.
CError::Message OneLine(std::vector<std::string> parts) { return CError::Message{{std::move(parts)}}; }

// The stop alert of a message line: one text, or parts to join.
ResID StopAlertOf(const std::vector<std::string>& parts) {
    return parts.size() == 1 ? ResID{kStopAlertOneText} : ResID{kStopAlertTexts};
}

}  // namespace

void CError::UseCustomError() { fCustomError = true; }
void CError::DontUseCustomError() { fCustomError = false; }

void CError::DoError(ConstStr255Param text) { Raise(OneLine({Text(text)})); }

void CError::DoError(ConstStr255Param text, ConstStr255Param text2) { Raise(OneLine({Text(text), Text(text2)})); }

void CError::DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3) {
    Raise(OneLine({Text(text), Text(text2), Text(text3)}));
}

void CError::DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3,
                     ConstStr255Param text4) {
    Raise(OneLine({Text(text), Text(text2), Text(text3), Text(text4)}));
}

void CError::DoError(ConstStr255Param text, SInt32 number) { Raise(OneLine({Text(text), NumberText(number)})); }

void CError::DoError(ConstStr255Param text, SInt32 number, SInt32 number2) {
    Raise(OneLine({Text(text), NumberText(number), NumberText(number2)}));
}

void CError::Raise(Message message) {
    if (tHold != nullptr)
        tHold->Keep(std::move(message));
    else
        Show(message);
}

void CError::Show(const Message& message) {
    // A message without lines shows nothing, neither a window nor an alert.
    if (message.lines.empty()) return;
    std::string text;
    for (const std::vector<std::string>& line : message.lines) {
        if (!text.empty()) text += '\n';
        // In standard mode each line is expanded on its own. For example, the parts "Cannot open"
        // and "x" fill ^0 and ^1 of alert 667's layout text.
        text += fCustomError ? CCustomError::JoinedText(line) : StandardAlertText(StopAlertOf(line), line);
    }
    if (fCustomError) {
        CCustomError::ShowText(text);
        return;
    }
    // Several lines are one text of their own.
    const ResID alert = message.lines.size() == 1 ? StopAlertOf(message.lines.front()) : ResID{kStopAlertOneText};
    ShowStandardAlert(alert, std::move(text));
}

// --- Holds ---

StHeldErrors::StHeldErrors(Shown shown) : mShown(shown), mOuter(tHold) { tHold = this; }

StHeldErrors::~StHeldErrors() {
    try {
        Release();
    } catch (...) {
        // A destructor must not throw; the errors are lost with the alert that failed.
    }
}

void StHeldErrors::Keep(CError::Message message) { mHeld.push_back(std::move(message)); }

void StHeldErrors::Release() {
    // This hold is popped first, so the Raise calls below reach the outer hold or the screen
    // instead of landing back in this hold. The pop only happens when this hold is the innermost
    // one.
    if (tHold == this) tHold = mOuter;
    std::vector<CError::Message> held;
    held.swap(mHeld);
    if (held.empty()) return;
    if (mShown == Shown::Each) {
        for (CError::Message& message : held) CError::Raise(std::move(message));
        return;
    }
    // One cause met by several steps (a full disk under each write) is said once.
    CError::Message together;
    // Lines are compared whole, part by part, and the first-seen order is kept. For example, two
    // messages that each carry the line {"Disk full"} yield one line.
    for (const CError::Message& message : held)
        for (const std::vector<std::string>& line : message.lines)
            if (std::find(together.lines.begin(), together.lines.end(), line) == together.lines.end())
                together.lines.push_back(line);
    CError::Raise(std::move(together));
}

void StHeldErrors::Drop() {
    // This pops the hold just as Release does, but raises nothing, so the kept messages are lost.
    if (tHold == this) tHold = mOuter;
    mHeld.clear();
}
