// Alert layouts 661..667. The numbered alerts show the parameter texts as the
// parts of one sentence: joined with a blank where a reader expects one, so a
// caller's own trailing blank ("Error = " followed by the number) is not
// doubled and a text followed by a name or a number does not run into it.
#include "foundation/windows/AlertLayouts.h"

#include "foundation/windows/CError.h"

namespace {

const std::vector<PP::AlertRequest::Button> kOKButton{{1, "OK"}};

// Item 2 is the button that continues; item 1 (Cancel) is the default, so that
// Return does not start an action that cannot be undone.
const std::vector<PP::AlertRequest::Button> kCancelContinueButtons{{1, "Cancel"}, {2, "Continue"}};

const AlertLayout kAlertLayouts[] = {
    {kNoteAlertOneText, PP::AlertKind::Note, "^0", kOKButton, 1, 1},
    {kNoteAlertTexts, PP::AlertKind::Note, "^0^1^2^3", kOKButton, 1, 1},
    {kCautionAlertConfirm, PP::AlertKind::Caution, "^0", kCancelContinueButtons, 1, 1},
    {kStopAlertOneText, PP::AlertKind::Stop, "^0", kOKButton, 1, 1},
    {kStopAlertTexts, PP::AlertKind::Stop, "^0^1^2^3", kOKButton, 1, 1},
};

}  // namespace

const AlertLayout* FindAlertLayout(ResID alertID) {
    for (const AlertLayout& layout : kAlertLayouts)
        if (layout.alertID == alertID) return &layout;
    return nullptr;
}
