// A control: a pane with a value between a minimum and a maximum that
// broadcasts its value message (the parameter points to the new value as a
// SInt32) when the value changes. SetValue clamps and broadcasts only on a
// change; SetDescriptor (the title) never broadcasts.
//
// Clicks: the mouse-down presses a hot spot (FindHotSpot), moves with the
// button down track it, and the mouse-up inside it gives HotSpotResult.
#pragma once

#include <string>

#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LPane.h"

class LControl : public LPane, public LBroadcaster {
public:
    static constexpr ClassIDT class_ID = FourCC("cntl");

    LControl(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue, SInt32 maxValue);
    explicit LControl(LStream* stream);
    LControl(const LControl& original);

    SInt32 GetValue() const override { return mValue; }
    void SetValue(SInt32 value) override;
    SInt32 GetMinValue() const { return mMinValue; }
    SInt32 GetMaxValue() const { return mMaxValue; }
    virtual void SetMinValue(SInt32 minValue);
    virtual void SetMaxValue(SInt32 maxValue);
    MessageT GetValueMessage() const { return mValueMessage; }
    void SetValueMessage(MessageT message) { mValueMessage = message; }
    virtual void BroadcastValueMessage();

    StringPtr GetDescriptor(Str255 outText) const override;
    void SetDescriptor(ConstStr255Param text) override;
    const std::string& GetTitle() const { return mTitle; }

    void EventMouseUp(const EventRecord& event) override;
    void TrackMouseDrag(Point portWhere, const EventRecord& event) override;
    // As if the user clicked the hot spot (a dialog's Return presses its default button).
    virtual void SimulateHotSpotClick(SInt16 hotSpot);
    bool IsHilited() const { return mPressedHotSpot != 0 && mPressedInside; }

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    virtual SInt16 FindHotSpot(Point portWhere) const;  // 0: none
    virtual bool PointInHotSpot(Point portWhere, SInt16 hotSpot) const;
    // The pressed look follows the mouse: redraws when `inside` changes.
    virtual void HotSpotAction(SInt16 hotSpot, bool inside, bool wasInside);
    virtual void HotSpotResult(SInt16 hotSpot);  // default: broadcasts the value message
    virtual void TrackDragValue(Point) {}        // sliders follow the mouse

    SInt32 mValue = 0;
    SInt32 mMinValue = 0;
    SInt32 mMaxValue = 0;
    MessageT mValueMessage = msg_Nothing;
    std::string mTitle;
    SInt16 mPressedHotSpot = 0;
    bool mPressedInside = false;
};
