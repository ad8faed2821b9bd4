// A push button: broadcasts its value message when clicked. A dialog's
// default button is drawn with a heavy rounded outline.
#pragma once

#include "platform/powerplant/LControl.h"

class LStdButton : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("pbut");

    LStdButton(const SPaneInfo& info, MessageT message, ConstStr255Param title);
    explicit LStdButton(LStream* stream);
    LStdButton(const LStdButton& original) = default;

    void SetDefaultButton(bool isDefault);
    bool IsDefaultButton() const { return mIsDefault; }

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 hotSpot) override;

private:
    bool mIsDefault = false;
};

// A button that looks like text (the 'tbut' class of layouts).
class LTextButton : public LStdButton {
public:
    static constexpr ClassIDT class_ID = FourCC("tbut");
    using LStdButton::LStdButton;

protected:
    void DrawSelf() override;
};
