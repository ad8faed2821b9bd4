// An effect's editor built with the kit: it answers the host's editor calls
// (rectangle, open, close, idle) and keeps the frame between open and close.
#pragma once

#include "platform/vst/AudioEffect.h"
#include "platform/vstgui/VSTGUI.h"

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** outRect) override;
    bool open(void* window) override;
    // Deletes the frame with its controls.
    void close() override;
    // Lets the GUI host handle its pending input and drawing (hosts call it
    // often while the editor is open).
    void idle() override;

    CFrame* getFrame() const { return frame; }
    bool isOpen() const { return frame != nullptr; }
    // Open, and its window seen by the user (hosts hide the window of an open editor).
    bool isOnScreen() const;

protected:
    ERect rect{};
    CFrame* frame = nullptr;
};
