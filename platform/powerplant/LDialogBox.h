// A dialog box: a window that listens to its controls. Return and Enter press
// the default button, Escape and command-period the cancel button; msg_Cancel
// closes the dialog; every other message goes up the command chain as a
// command (parameter unchanged).
#pragma once

#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LWindow.h"

class LDialogBox : public LWindow, public LListener {
public:
    static constexpr ClassIDT class_ID = FourCC("dlog");

    LDialogBox(const SWindowInfo& info, LCommander* super);
    explicit LDialogBox(LStream* stream);

    void SetDefaultButton(PaneIDT buttonID);
    void SetCancelButton(PaneIDT buttonID);
    PaneIDT GetDefaultButtonID() const { return mDefaultButtonID; }
    PaneIDT GetCancelButtonID() const { return mCancelButtonID; }

    bool HandleKeyPress(const EventRecord& event) override;
    void ListenToMessage(MessageT message, void* param) override;

protected:
    void FinishCreateSelf() override;

private:
    bool PressButton(PaneIDT buttonID);
    PaneIDT mDefaultButtonID = 0;
    PaneIDT mCancelButtonID = 0;
};
