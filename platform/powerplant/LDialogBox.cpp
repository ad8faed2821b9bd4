/*
 * Implements a dialog window that keeps the IDs of its default and cancel buttons. It registers
 * itself as a listener of those controls and turns keys into button presses. The IDs read from the
 * stream are applied in FinishCreateSelf, after the window's own finishing. A pressed button's
 * message then reaches ListenToMessage: msg_Cancel closes the dialog, and every other message
 * becomes a command.
 */
#include "platform/powerplant/LDialogBox.h"

#include "platform/powerplant/LControl.h"
#include "platform/powerplant/LStdButton.h"
#include "platform/powerplant/Layout.h"

LDialogBox::LDialogBox(const SWindowInfo& info, LCommander* super) : LWindow(info, super) {}

LDialogBox::LDialogBox(LStream* stream) : LWindow(stream) {
    const SLayout& layout = LLayoutStream::WindowOf(stream);
    mDefaultButtonID = layout.window.defaultButton;
    mCancelButtonID = layout.window.cancelButton;
}

void LDialogBox::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    SetDefaultButton(mDefaultButtonID);
    SetCancelButton(mCancelButtonID);
}

void LDialogBox::SetDefaultButton(PaneIDT buttonID) {
    // The old default button is unmarked before the new one is marked.
    if (auto* old = dynamic_cast<LStdButton*>(FindPaneByID(mDefaultButtonID))) old->SetDefaultButton(false);
    mDefaultButtonID = buttonID;
    if (auto* button = dynamic_cast<LStdButton*>(FindPaneByID(buttonID))) button->SetDefaultButton(true);
    // The dialog hears this control's value message in ListenToMessage.
    if (auto* control = dynamic_cast<LControl*>(FindPaneByID(buttonID))) control->AddListener(this);
}

void LDialogBox::SetCancelButton(PaneIDT buttonID) {
    mCancelButtonID = buttonID;
    if (auto* control = dynamic_cast<LControl*>(FindPaneByID(buttonID))) control->AddListener(this);
}

bool LDialogBox::PressButton(PaneIDT buttonID) {
    // ID 0 means no button. A disabled or hidden button is not pressed, and the result is false,
    // so the key goes on to the window.
    auto* control = buttonID ? dynamic_cast<LControl*>(FindPaneByID(buttonID)) : nullptr;
    if (control == nullptr || !control->IsEnabled() || !control->IsVisible()) return false;
    control->SimulateHotSpotClick(1);
    return true;
}

bool LDialogBox::HandleKeyPress(const EventRecord& event) {
    // Key-up events are never treated as button presses.
    if (event.what != keyUp) {
        const auto c = static_cast<UInt8>(event.message & charCodeMask);
        // When there is no usable default button, Return falls through to the window's handling.
        if ((c == char_Return || c == char_Enter) && PressButton(mDefaultButtonID)) return true;
        const bool commandPeriod = c == '.' && (event.modifiers & cmdKey) != 0;
        if ((c == char_Escape || commandPeriod) && PressButton(mCancelButtonID)) return true;
    }
    return LWindow::HandleKeyPress(event);
}

void LDialogBox::ListenToMessage(MessageT message, void* param) {
    if (message == msg_Cancel) {
        AttemptClose();
        return;
    }
    ProcessCommand(message, param);
}
