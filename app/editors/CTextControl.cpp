/*
 * Binds an edit text to the control named by its first layout pane ID. The constructor listens to
 * that control and shows its value. Each key press parses the whole text and pushes an in-range
 * number into the control. The control's value messages write the number back into the text.
 */
#include "app/editors/CTextControl.h"

#include <string>

#include "app/editors/EditorPanes.h"
#include "foundation/windows/CError.h"
#include "platform/powerplant/LControl.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"

CTextControl::CTextControl(LStream* stream) : LEditText(stream) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    mControlID = item.paneIDs.empty() ? 0 : item.paneIDs.front();
    if (mControlID == 0) return;
    LView* super = GetSuperView();
    // The control is looked up among the superview's panes, so a field without a superview cannot
    // be built.
    if (super == nullptr) LException::Throw(err_NilPointer);
    mControl = &FindPaneAs<LControl>(*super, mControlID);
    mControl->AddListener(this);
    SetNumber(mControl->GetValue());
}

CTextControl::~CTextControl() = default;

void CTextControl::SetNumber(SInt32 value) {
    SetPaneText(*this, std::to_string(value));
    UpdatePort();
    // Flushed at once so the new number appears without waiting for the next redraw.
    QDFlushPortBuffer(GetMacPort(), nullptr);
    DontRefresh(true);
}

bool CTextControl::HandleKeyPress(const EventRecord& event) {
    const bool handled = LEditText::HandleKeyPress(event);
    if (mControl == nullptr) return handled;
    SInt32 typed = 0;
    // Tested after the base has applied the key, so the whole current text counts: in a 0 to 127
    // range, typing 2, 0, 0 sets 2, then 20, and the third key gives 200, which alerts and puts
    // back 20.
    if (ParseDecimal(PaneText(*this), typed) && typed >= mControl->GetMinValue() && typed <= mControl->GetMaxValue()) {
        // The control's message must not come back into the text being typed.
        StopListening();
        mControl->SetValue(typed);
        StartListening();
        mControl->Refresh();
    } else {
        CError::DoError("Invalid value"_p);
        SetNumber(mControl->GetValue());
    }
    return handled;
}

void CTextControl::ListenToMessage(MessageT message, void* param) {
    if (mControl != nullptr && param != nullptr && message == mControl->GetValueMessage())
        SetNumber(*static_cast<const SInt32*>(param));
}
