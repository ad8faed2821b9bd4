// A group box whose title is a check box: its value (0 or 1) enables or
// disables everything inside it, and changes broadcast its value message.
#pragma once

#include <string>

#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LView.h"

class LCheckBoxGroupBox : public LView, public LBroadcaster {
public:
    static constexpr ClassIDT class_ID = FourCC("cbgb");

    explicit LCheckBoxGroupBox(LStream* stream);
    LCheckBoxGroupBox(const SPaneInfo& info, MessageT message, SInt32 value, ConstStr255Param title);

    SInt32 GetValue() const override { return mValue; }
    void SetValue(SInt32 value) override;  // clamps to 0..1, broadcasts on change
    StringPtr GetDescriptor(Str255 outText) const override;
    void SetDescriptor(ConstStr255Param text) override;
    MessageT GetValueMessage() const { return mValueMessage; }
    void FinishCreateSelf() override;
    // Enabled again (itself or with its super view), the box's value still
    // holds for its panes: unticked, they stay off.
    void Enable() override;
    void SuperEnable() override;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    void ApplyToSubPanes();
    SInt32 mValue = 0;
    MessageT mValueMessage = msg_Nothing;
    std::string mTitle;
    static constexpr SInt16 kTitleHeight = 16;
};

// A plain group box (the 'gbox' class): a titled frame around its panes.
class LGroupBox : public LView {
public:
    static constexpr ClassIDT class_ID = FourCC("gbox");
    explicit LGroupBox(LStream* stream);
    StringPtr GetDescriptor(Str255 outText) const override;
    void SetDescriptor(ConstStr255Param text) override;

protected:
    void DrawSelf() override;

private:
    std::string mTitle;
};
