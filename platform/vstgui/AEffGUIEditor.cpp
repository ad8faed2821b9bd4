#include "platform/vstgui/AEffGUIEditor.h"

#include "platform/powerplant/Host.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/UDeferred.h"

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

void AEffGUIEditor::idle() {
    if (frame == nullptr) return;
    PP::GetHost().ProcessEvents(0);
    LEventDispatcher::DispatchQueuedEvents();
    PP::RunDeferredWork();
}
