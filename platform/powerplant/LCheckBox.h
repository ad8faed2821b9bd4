// A check box: a click flips its value between 0 and 1 (and so broadcasts).
#pragma once

#include "platform/powerplant/LControl.h"

class LCheckBox : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("chbx");

    LCheckBox(const SPaneInfo& info, MessageT message, SInt32 value, ConstStr255Param title);
    explicit LCheckBox(LStream* stream);
    LCheckBox(const LCheckBox& original) = default;

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 hotSpot) override;
};

// Draws a small box (check box or radio circle) with the title beside it.
void DrawMarkedTitle(const Rect& frame, const std::string& title, bool round, bool marked, bool enabled, bool hilited);
