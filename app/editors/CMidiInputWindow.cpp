#include "app/editors/CMidiInputWindow.h"

#include "app/CDorvuPrefs.h"
#include "app/CoreMIDIInput.h"
#include "app/DeviceMenus.h"
#include "app/editors/EditorPanes.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"

CMidiInputWindow::CMidiInputWindow(LStream* stream) : CStdWindow(stream) {}

CMidiInputWindow::~CMidiInputWindow() {
    try {
        CStdWindow::ObeyCommand(cmd_Closed, nullptr);
    } catch (...) {
    }
}

void CMidiInputWindow::SelectStoredSource() {
    auto& menu = FindPaneAs<CCoreMIDIInputMenu>(*this, kCoreMIDIMenu);
    const SInt16 item = CCoreMIDIInputMenu::GetItemOfUniqueID(static_cast<SInt32>(gPrefs.coreMIDIInput));
    menu.SetValue(item > 0 ? item : 0);
}

void CMidiInputWindow::FinishCreateSelf() {
    auto& oms = FindPaneAs<LCheckBoxGroupBox>(*this, kOMSGroup);
    oms.SetValue(gPrefs.extraOMSInput != 0 ? 1 : 0);
    oms.Disable();
    auto& freeMIDI = FindPaneAs<LCheckBoxGroupBox>(*this, kFreeMIDIGroup);
    freeMIDI.SetValue(gPrefs.extraFreeMIDIInput != 0 ? 1 : 0);
    freeMIDI.Disable();
    auto& coreMIDI = FindPaneAs<LCheckBoxGroupBox>(*this, kCoreMIDIGroup);
    coreMIDI.SetValue(gPrefs.extraCoreMIDIInput != 0 ? 1 : 0);
    if (!gCoreMIDIUp) coreMIDI.Disable();
    SelectStoredSource();
    if (gCoreMIDIUp)
        FindPaneAs<LPane>(*this, kCoreMIDINotice).Hide();
    else
        FindPaneAs<LPane>(*this, kCoreMIDIMenu).Hide();
    MoveWindowTo(0, 45);
    CStdWindow::FinishCreateSelf();  // links the layout's controls, then the dialog box's buttons
}

bool CMidiInputWindow::ObeyCommand(CommandT command, void* param) {
    const auto value = [param] { return param != nullptr ? static_cast<UInt32>(*static_cast<const SInt32*>(param)) : 0; };
    switch (command) {
        case msg_OMSGroup:
            gPrefs.extraOMSInput = value();
            ObeyCommand(cmd_InputChanged, nullptr);
            return true;
        case msg_FreeMIDIGroup: gPrefs.extraFreeMIDIInput = value(); return true;
        default: return CStdWindow::ObeyCommand(command, param);
    }
}

void CMidiInputWindow::UpdateCoreMIDIMenu() {
    auto& menu = FindPaneAs<CCoreMIDIInputMenu>(*this, kCoreMIDIMenu);
    // Rebuilt without listening, so the rebuild reports no choice.
    StopListening();
    menu.PopulateMenu();
    SelectStoredSource();
    StartListening();
}

void CMidiInputWindow::UpdateOMSMenu() { FindPaneAs<COMSInputMenu>(*this, kOMSMenu); }
