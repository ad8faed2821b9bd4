// A scroller: a view holding one scrolling view and drawing its own scroll
// bars (15 pixels) along the right and/or bottom edge. The layout names the
// scrolling view by pane ID (the entry's `extra`); bars come from its flags
// (value 1: vertical only, 2: horizontal only, 3 or 0: both).
#pragma once

#include "platform/powerplant/LView.h"

enum : SInt16 {
    kControlUpButtonPart = 20,
    kControlDownButtonPart = 21,
    kControlPageUpPart = 22,
    kControlPageDownPart = 23,
};

class LScrollerView : public LView {
public:
    static constexpr ClassIDT class_ID = FourCC("sclv");
    static constexpr SInt16 kBarWidth = 15;

    explicit LScrollerView(LStream* stream);
    LScrollerView(const SPaneInfo& info, bool vertical, bool horizontal, SInt16 lineStep);

    void InstallView(LView* scrollingView);
    LView* GetScrollingView() const { return mScrollingView; }
    // Scrolls by a control part: a line (up/down button) or a page.
    virtual void VertScroll(SInt16 part);
    virtual void HorizScroll(SInt16 part);
    void AdjustScrollBars();
    void FinishCreateSelf() override;
    void ResizeFrameTo(SInt16 width, SInt16 height, bool refresh) override;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    SInt32 PageStep(bool vertical) const;
    PaneIDT mScrollingViewID = 0;
    LView* mScrollingView = nullptr;
    bool mVertical = true;
    bool mHorizontal = false;
    SInt16 mLineStep = 16;
};
