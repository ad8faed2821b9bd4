#include "app/editors/CDRFloatingWindow.h"

#include "app/editors/EditorPanes.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LControl.h"

CDRFloatingWindow::CDRFloatingWindow(LStream* stream) : CStdWindow(stream) {}

CDRFloatingWindow::~CDRFloatingWindow() = default;

void CDRFloatingWindow::Activate() {
    // Unlike a document window it leaves the target where it is: typing goes
    // on into the document until the user clicks into one of its fields.
    if (IsActive() || !IsVisible()) return;
    LView::Activate();
    ActivateWindowSelf();
}

bool CDRFloatingWindow::ObeyCommand(CommandT command, void* param) {
    // Close (and its key) closes the document window behind the editor.
    if (command == cmd_Close) return LCommander::ObeyCommand(command, param);
    return CStdWindow::ObeyCommand(command, param);
}

void CDRFloatingWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark,
                                          UInt16& outMark, Str255 outName) {
    LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void CDRFloatingWindow::ClickInGoAway(const EventRecord&) {
    if (HasCloseBox()) DoClose();
}

void CDRFloatingWindow::EnableWindow(bool enabled) {
    // Without an instrument the window is empty as well: its controls keep
    // the copy (read back by the Get operation) but show no values, neither
    // the last instrument's nor the layout's defaults.
    for (LPane* pane : GetSubPanes()) {
        if (enabled)
            pane->Show();
        else
            pane->Hide();
    }
    if (enabled)
        Enable();
    else
        Disable();
}

void CDRFloatingWindow::PlaceAt(SInt32 left, SInt32 top) {
    MoveWindowTo(static_cast<SInt16>(left), static_cast<SInt16>(top));
}

bool CDRFloatingWindow::SendChanged(bool ready, CommandT changedCommand) {
    if (!ready) return true;
    return ObeyCommand(changedCommand, nullptr);
}

bool CDRFloatingWindow::HandleRowKeys(const EventRecord& event, PaneIDT rowPopup) {
    const UInt8 key = static_cast<UInt8>(event.message & charCodeMask);
    if (key != char_UpArrow && key != char_DownArrow) return CStdWindow::HandleKeyPress(event);
    LControl& popup = FindPaneAs<LControl>(*this, rowPopup);
    popup.SetValue(popup.GetValue() + (key == char_UpArrow ? 1 : -1));
    return true;
}
