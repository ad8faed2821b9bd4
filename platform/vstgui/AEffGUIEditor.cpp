/*
 * open only records the host's window, and close deletes the frame and forgets that window. idle
 * does nothing while no frame exists.
 */
#include "platform/vstgui/AEffGUIEditor.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() { AEffGUIEditor::close(); }

bool AEffGUIEditor::getRect(ERect** outRect) {
    *outRect = &rect;
    return true;
}

bool AEffGUIEditor::open(void* window) {
    systemWindow = window;
    return true;
}

void AEffGUIEditor::close() {
    delete frame;
    frame = nullptr;
    systemWindow = nullptr;
}

bool AEffGUIEditor::isOnScreen() const { return frame != nullptr && frame->isOnScreen(); }

void AEffGUIEditor::idle() {
    if (frame == nullptr) return;
    frame->followParent();
    PumpGuiHost();
}
