#include "foundation/CError.h"

#include "foundation/CCustomError.h"
#include "foundation/CMessage.h"
#include "platform/carbon/TextUtils.h"

Boolean CError::fCustomError = false;

void CError::UseCustomError() { fCustomError = true; }
void CError::DontUseCustomError() { fCustomError = false; }

void CError::DoError(ConstStr255Param text) {
    if (fCustomError)
        CCustomError::DoError(text);
    else
        RunStandardAlert(kStopAlertOneText, text);
}

void CError::DoError(ConstStr255Param text, ConstStr255Param text2) {
    if (fCustomError)
        CCustomError::DoError(text, text2);
    else
        RunStandardAlert(kStopAlertTexts, text, text2);
}

void CError::DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3) {
    if (fCustomError)
        CCustomError::DoError(text, text2, text3);
    else
        RunStandardAlert(kStopAlertTexts, text, text2, text3);
}

void CError::DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3,
                     ConstStr255Param text4) {
    if (fCustomError)
        CCustomError::DoError(text, text2, text3, text4);
    else
        RunStandardAlert(kStopAlertTexts, text, text2, text3, text4);
}

void CError::DoError(ConstStr255Param text, SInt32 number) {
    if (fCustomError) {
        CCustomError::DoError(text, number);
        return;
    }
    Str255 numberText;
    NumToString(number, numberText);
    RunStandardAlert(kStopAlertTexts, text, numberText);
}

void CError::DoError(ConstStr255Param text, SInt32 number, SInt32 number2) {
    if (fCustomError) {
        CCustomError::DoError(text, number, number2);
        return;
    }
    Str255 numberText, numberText2;
    NumToString(number, numberText);
    NumToString(number2, numberText2);
    RunStandardAlert(kStopAlertTexts, text, numberText, numberText2);
}
