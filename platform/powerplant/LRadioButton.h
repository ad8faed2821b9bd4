// Radio buttons and radio groups. A click turns a radio button on; a radio
// group (an attachment of the view that holds the buttons, or built in code)
// turns the group's other buttons off whenever one turns on.
#pragma once

#include <vector>

#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LView.h"

class LRadioButton : public LOnOffControl {
public:
    static constexpr ClassIDT class_ID = FourCC("rbut");
    using LOnOffControl::LOnOffControl;
    LRadioButton(const LRadioButton& original) = default;

    // Turning on also tells the group (msg_ControlClicked with this control).
    void SetValue(SInt32 value) override;

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 hotSpot) override;
};

class LRadioGroup : public LAttachment, public LListener {
public:
    static constexpr ClassIDT class_ID = FourCC("radg");

    LRadioGroup() = default;
    explicit LRadioGroup(LStream* stream);  // the layout entry lists the buttons' pane IDs

    void AddRadio(LControl* radio);
    LControl* GetCurrentRadio() const;
    PaneIDT GetCurrentRadioID() const;

    void OwnerFinished(LView* owner) override;
    void ListenToMessage(MessageT message, void* param) override;

private:
    std::vector<PaneIDT> mRadioIDs;
    std::vector<LControl*> mRadios;
};
