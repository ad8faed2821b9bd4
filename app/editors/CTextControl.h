// A numeric text field bound to a control (such as a knob): it shows the
// control's value, and a number typed into it within the control's range
// becomes the control's value. With no linked control it is a plain edit
// text.
//
// Layout entry: the edit text's entry; PaneIDs({id}) names the linked
// control, which must come earlier in the same view.
#pragma once

#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LEditField.h"

class LControl;

class CTextControl : public LEditText, public LListener {
public:
    static constexpr ClassIDT class_ID = FourCC("TCtl");

    explicit CTextControl(LStream* stream);
    ~CTextControl() override;

    void SetNumber(SInt32 value);
    LControl* GetControl() const { return mControl; }

    bool HandleKeyPress(const EventRecord& event) override;
    void ListenToMessage(MessageT message, void* param) override;

private:
    PaneIDT mControlID = 0;
    LControl* mControl = nullptr;
};
