/*
 * Keeps the MIDI input window's controls and the input preferences in step. FinishCreateSelf sets
 * each group box from the preferences and disables the OMS and FreeMIDI groups. It disables the
 * CoreMIDI group, and shows a notice instead of the source menu, when CoreMIDI is not up.
 * ObeyCommand writes group changes back to the preferences. UpdateCoreMIDIMenu rebuilds the source
 * menu and reselects the stored source.
 */
#include "app/editors/CMidiInputWindow.h"

#include "app/AppContext.h"
#include "app/DeviceMenus.h"
#include "app/editors/EditorPanes.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"

CMidiInputWindow::CMidiInputWindow(LStream* stream)
    : CStdWindow(stream), mContext(RequireAppContext(this)) {}

CMidiInputWindow::~CMidiInputWindow() {
    try {
        // The close command goes to the base class so the window reports its closing, and any
        // exception is swallowed because a destructor must not throw.
        CStdWindow::ObeyCommand(cmd_Closed, nullptr);
    } catch (...) {
    }
}

void CMidiInputWindow::SelectStoredSource() {
    auto& menu = FindPaneAs<CCoreMIDIInputMenu>(*this, kCoreMIDIMenu);
    const SInt16 item = CCoreMIDIInputMenu::GetItemOfUniqueID(static_cast<SInt32>(mContext.prefs.coreMIDIInput));
    // A stored source that is not in the menu gives an item of 0 or less, and the menu then
    // selects nothing.
    menu.SetValue(item > 0 ? item : 0);
}

void CMidiInputWindow::FinishCreateSelf() {
    auto& oms = FindPaneAs<LCheckBoxGroupBox>(*this, kOMSGroup);
    oms.SetValue(mContext.prefs.extraOMSInput != 0 ? 1 : 0);
    oms.Disable();
    auto& freeMIDI = FindPaneAs<LCheckBoxGroupBox>(*this, kFreeMIDIGroup);
    freeMIDI.SetValue(mContext.prefs.extraFreeMIDIInput != 0 ? 1 : 0);
    freeMIDI.Disable();
    auto& coreMIDI = FindPaneAs<LCheckBoxGroupBox>(*this, kCoreMIDIGroup);
    coreMIDI.SetValue(mContext.prefs.extraCoreMIDIInput != 0 ? 1 : 0);
    if (!mContext.coreMIDIUp) coreMIDI.Disable();
    SelectStoredSource();
    if (mContext.coreMIDIUp)
        FindPaneAs<LPane>(*this, kCoreMIDINotice).Hide();
    else
        FindPaneAs<LPane>(*this, kCoreMIDIMenu).Hide();
    MoveWindowTo(0, 45);
    CStdWindow::FinishCreateSelf();  // links the layout's controls, then the dialog box's buttons
}

bool CMidiInputWindow::ObeyCommand(CommandT command, void* param) {
    // A missing parameter reads as 0, meaning off.
    const auto value = [param] { return param != nullptr ? static_cast<UInt32>(*static_cast<const SInt32*>(param)) : 0; };
    switch (command) {
        case msg_OMSGroup:
            mContext.prefs.extraOMSInput = value();
            // A change to the OMS group also sends cmd_InputChanged, which this switch passes on
            // to the base class.
            ObeyCommand(cmd_InputChanged, nullptr);
            return true;
        case msg_FreeMIDIGroup: mContext.prefs.extraFreeMIDIInput = value(); return true;
        default: return CStdWindow::ObeyCommand(command, param);
    }
}

void CMidiInputWindow::UpdateCoreMIDIMenu() {
    auto& menu = FindPaneAs<CCoreMIDIInputMenu>(*this, kCoreMIDIMenu);
    // Rebuilt without listening, so the rebuild reports no choice.
    StopListening();
    menu.PopulateMenu(mContext.prefs.coreMIDIInput);
    SelectStoredSource();
    StartListening();
}

void CMidiInputWindow::UpdateOMSMenu() { FindPaneAs<COMSInputMenu>(*this, kOMSMenu); }
