#include "foundation/windows/CMessage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/windows/AlertLayouts.h"
#include "foundation/windows/CError.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/Host.h"
#include "platform/powerplant/Quickdraw.h"

namespace {

std::string ToText(ConstStr255Param text) {
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool IsParamReference(const char* p) { return p[0] == '^' && p[1] >= '0' && p[1] <= '3'; }

// Whether a reader expects a blank between two texts shown one after the other:
// not when the first ends in a blank or an opening bracket, nor when the second
// starts with a blank or with punctuation that closes what came before.
bool NeedsBlankBetween(const std::string& before, const std::string& after) {
    if (before.empty() || after.empty()) return false;
    if (std::strchr(" \t\r\n([", before.back()) != nullptr) return false;
    return std::strchr(" \t\r\n.,;:!?)]", after.front()) == nullptr;
}

// The alert's text with ^0..^3 replaced by the parameter texts, as ParamText
// does. Texts whose references follow each other directly ("^0^1^2^3") are
// the parts of one sentence: they are joined with the blank a reader expects,
// so "Error opening Dorvu file:" and a name read as two words.
std::string ExpandParamTexts(const char* layoutText, const std::string (&params)[4]) {
    std::string out;
    bool afterReference = false;
    for (const char* p = layoutText; *p != '\0'; ++p) {
        if (IsParamReference(p)) {
            const std::string& text = params[p[1] - '0'];
            if (afterReference && NeedsBlankBetween(out, text)) out += ' ';
            out += text;
            afterReference = true;
            ++p;
        } else {
            out += *p;
            afterReference = false;
        }
    }
    return out;
}

}  // namespace

std::string StandardAlertText(ResID alertID, const std::vector<std::string>& params) {
    const AlertLayout* layout = FindAlertLayout(alertID);
    if (layout == nullptr) return {};
    std::string texts[4];
    std::copy_n(params.begin(), std::min<std::size_t>(params.size(), 4), texts);
    return ExpandParamTexts(layout->text, texts);
}

SInt16 ShowStandardAlert(ResID alertID, std::string message) {
    const AlertLayout* layout = FindAlertLayout(alertID);
    if (layout == nullptr) return 0;  // a failed alert shows nothing
    PP::AlertRequest request;
    request.kind = layout->kind;
    request.alertID = layout->alertID;
    request.message = std::move(message);
    request.buttons = layout->buttons;
    request.defaultItem = layout->defaultItem;
    request.cancelItem = layout->cancelItem;
    StPortSaver savedPort;  // whatever the alert's loop draws, the caller's port comes back
    return PP::GetHost().Alert(request);
}

SInt16 RunStandardAlert(ResID alertID, ConstStr255Param text0, ConstStr255Param text1,
                        ConstStr255Param text2, ConstStr255Param text3) {
    return ShowStandardAlert(
        alertID, StandardAlertText(alertID, {ToText(text0), ToText(text1), ToText(text2), ToText(text3)}));
}

void CMessage::DoMessage(ConstStr255Param text) { RunStandardAlert(kNoteAlertOneText, text); }

void CMessage::DoMessage(ConstStr255Param text, ConstStr255Param text2) {
    RunStandardAlert(kNoteAlertTexts, text, text2);
}

void CMessage::DoMessage(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3) {
    RunStandardAlert(kNoteAlertTexts, text, text2, text3);
}

void CMessage::DoMessage(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3,
                         ConstStr255Param text4) {
    RunStandardAlert(kNoteAlertTexts, text, text2, text3, text4);
}

void CMessage::DoMessage(ConstStr255Param text, SInt32 number) {
    Str255 numberText;
    NumToString(number, numberText);
    RunStandardAlert(kNoteAlertTexts, text, numberText);
}

void CMessage::DoMessage(ConstStr255Param text, SInt32 number, SInt32 number2) {
    Str255 numberText, numberText2;
    NumToString(number, numberText);
    NumToString(number2, numberText2);
    RunStandardAlert(kNoteAlertTexts, text, numberText, numberText2);
}

SInt16 CMessage::ConfirmAction(ConstStr255Param text) {
    return RunStandardAlert(kCautionAlertConfirm, text);
}
