// Modal dialogs. AskForOneString asks the host's one-string dialog, described
// by a layout (its title, its fixed texts and its edit field's length).
// StDialogHandler runs a dialog built from a layout in a nested event loop:
// each DoDialog() handles one event and returns the message of the control
// that broadcast during it (msg_Nothing when none did).
#pragma once

#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/PP_Types.h"

class LCommander;
class LWindow;

namespace UModalDialogs {
// True with the typed text in ioString when the user confirmed; ioString is
// unchanged when cancelled or when the layout does not exist.
bool AskForOneString(LCommander* super, ResIDT dialogID, PaneIDT editID, Str255 ioString);
}  // namespace UModalDialogs

class StDialogHandler : public LListener {
public:
    StDialogHandler(ResIDT dialogID, LCommander* super);  // throws 'nilP' without the layout
    ~StDialogHandler() override;
    StDialogHandler(const StDialogHandler&) = delete;
    StDialogHandler& operator=(const StDialogHandler&) = delete;

    MessageT DoDialog();
    LWindow* GetDialog() const { return mDialog; }
    void SetSleepTime(UInt32 ticks) { mSleepTime = ticks; }
    void ListenToMessage(MessageT message, void* param) override;

private:
    LWindow* mDialog = nullptr;
    MessageT mMessage = msg_Nothing;
    UInt32 mSleepTime = 6;
};
