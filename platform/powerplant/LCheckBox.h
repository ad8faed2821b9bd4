// A check box: a click flips its value between 0 and 1 (and so broadcasts).
#pragma once

#include "platform/powerplant/LControl.h"

// A control whose value is 0 or 1, with a title (check boxes, radio buttons).
class LOnOffControl : public LControl {
public:
    LOnOffControl(const SPaneInfo& info, MessageT message, SInt32 value, ConstStr255Param title);
    explicit LOnOffControl(LStream* stream);
    LOnOffControl(const LOnOffControl& original) = default;
};

class LCheckBox : public LOnOffControl {
public:
    static constexpr ClassIDT class_ID = FourCC("chbx");
    using LOnOffControl::LOnOffControl;
    LCheckBox(const LCheckBox& original) = default;

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 hotSpot) override;
};

// Draws a small box (check box or radio circle) with the title beside it.
void DrawMarkedTitle(const Rect& frame, const std::string& title, bool round, bool marked, bool enabled, bool hilited);
