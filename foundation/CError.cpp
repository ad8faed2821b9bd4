/*
 * Shows error alerts through static overloads: CCustomError's window while fCustomError is set, a
 * standard stop alert otherwise. Holds form a stack through sHold, each StHeldErrors linking to
 * the one it replaced. While a hold is current, every DoError is kept as a closure instead of
 * being shown. Release unlinks the hold before replaying, so the kept calls go to the outer hold
 * or, if there is none, reach the screen in the order they came.
 */
#include "foundation/CError.h"

#include <algorithm>
#include <array>

#include "foundation/CCustomError.h"
#include "foundation/CMessage.h"
#include "platform/carbon/TextUtils.h"

Boolean CError::fCustomError = false;

namespace {

// The current hold, or null when errors show at once.
StHeldErrors* sHold = nullptr;

// A length-prefixed text kept for an error shown later.
struct KeptText {
    // Copies the length byte and text[0] characters, so the kept closure still works after the
    // caller's buffer is gone; a null text is kept with length zero.
    explicit KeptText(ConstStr255Param text) {
        if (text != nullptr) std::copy(text, text + text[0] + 1, bytes.begin());
    }
    std::array<unsigned char, 256> bytes{};
    ConstStr255Param operator()() const { return bytes.data(); }
};

}  // namespace

bool CError::Held(std::function<void()> show) {
    if (sHold == nullptr) return false;
    sHold->mHeld.push_back(std::move(show));
    return true;
}

StHeldErrors::StHeldErrors() : mOuter(sHold) { sHold = this; }

StHeldErrors::~StHeldErrors() { Release(); }

void StHeldErrors::Release() {
    // Unlinked before the replay, so each replayed DoError goes to mOuter or the screen rather
    // than back into this hold; the swap empties mHeld, so the destructor's second Release shows
    // nothing again.
    if (sHold == this) sHold = mOuter;
    std::vector<std::function<void()>> held;
    held.swap(mHeld);
    for (const auto& show : held) show();
}

void StHeldErrors::Drop() {
    // After Drop, the destructor's Release finds nothing left to show.
    if (sHold == this) sHold = mOuter;
    mHeld.clear();
}

void CError::UseCustomError() { fCustomError = true; }
void CError::DontUseCustomError() { fCustomError = false; }

void CError::DoError(ConstStr255Param text) {
    if (Held([t = KeptText(text)] { DoError(t()); })) return;
    if (fCustomError)
        CCustomError::DoError(text);
    else
        RunStandardAlert(kStopAlertOneText, text);
}

void CError::DoError(ConstStr255Param text, ConstStr255Param text2) {
    if (Held([t = KeptText(text), t2 = KeptText(text2)] { DoError(t(), t2()); })) return;
    if (fCustomError)
        CCustomError::DoError(text, text2);
    else
        RunStandardAlert(kStopAlertTexts, text, text2);
}

void CError::DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3) {
    if (Held([t = KeptText(text), t2 = KeptText(text2), t3 = KeptText(text3)] { DoError(t(), t2(), t3()); }))
        return;
    if (fCustomError)
        CCustomError::DoError(text, text2, text3);
    else
        RunStandardAlert(kStopAlertTexts, text, text2, text3);
}

void CError::DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3,
                     ConstStr255Param text4) {
    if (Held([t = KeptText(text), t2 = KeptText(text2), t3 = KeptText(text3), t4 = KeptText(text4)] {
            DoError(t(), t2(), t3(), t4());
        }))
        return;
    if (fCustomError)
        CCustomError::DoError(text, text2, text3, text4);
    else
        RunStandardAlert(kStopAlertTexts, text, text2, text3, text4);
}

void CError::DoError(ConstStr255Param text, SInt32 number) {
    if (Held([t = KeptText(text), number] { DoError(t(), number); })) return;
    if (fCustomError) {
        CCustomError::DoError(text, number);
        return;
    }
    // The standard alert takes only texts, so the number is formatted first; the custom window is
    // given the number itself.
    Str255 numberText;
    NumToString(number, numberText);
    RunStandardAlert(kStopAlertTexts, text, numberText);
}

void CError::DoError(ConstStr255Param text, SInt32 number, SInt32 number2) {
    if (Held([t = KeptText(text), number, number2] { DoError(t(), number, number2); })) return;
    if (fCustomError) {
        CCustomError::DoError(text, number, number2);
        return;
    }
    Str255 numberText, numberText2;
    NumToString(number, numberText);
    NumToString(number2, numberText2);
    RunStandardAlert(kStopAlertTexts, text, numberText, numberText2);
}
