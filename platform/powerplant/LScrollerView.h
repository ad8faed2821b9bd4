// A scroller: a view holding one scrolling view and drawing its own scroll
// bars (15 pixels) along the right and/or bottom edge. The layout names the
// scrolling view by pane ID (the entry's `extra`); bars come from its flags
// (value 1: vertical only, 2: horizontal only, 3 or 0: both).
//
// A bar's arrows scroll a line, its track on either side of the thumb a page,
// and its thumb follows a drag; the mouse wheel over the scroller scrolls a
// few lines a notch.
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
    // Lines a notch of the mouse wheel scrolls (never more than a page).
    static constexpr SInt16 kWheelLines = 3;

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
    bool WheelScrolled(SInt16 notchesAcross, SInt16 notchesDown) override;
    void TrackMouseDrag(Point portWhere, const EventRecord& event) override;
    void EventMouseUp(const EventRecord& event) override;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;

private:
    // One bar along its axis, in port coordinates.
    struct Bar {
        SInt32 start = 0, end = 0;         // the whole bar, its arrows included
        SInt32 scroll = 0, maxScroll = 0;  // the view's scroll position along the bar and its largest
        SInt32 TrackStart() const { return start + kBarWidth; }
        SInt32 TrackEnd() const { return end - kBarWidth; }
        SInt32 ThumbTravel() const { return TrackEnd() - TrackStart() - kBarWidth; }
        bool HasThumb() const { return maxScroll > 0 && ThumbTravel() > 0; }
        SInt32 ThumbStart() const;
        // The scroll position that puts the thumb's leading edge at `thumbStart`.
        SInt32 ScrollForThumbAt(SInt32 thumbStart) const;
    };
    Bar BarAlong(bool vertical, const Rect& frame) const;
    SInt32 PageStep(bool vertical) const;
    // Scrolls along one axis by a control part; the distance, 0 for none.
    static SInt32 PartDistance(SInt16 part, SInt32 line, SInt32 page);
    void ScrollAlong(bool vertical, SInt32 distance);
    void ClickBar(bool vertical, const Bar& bar, SInt32 where);

    PaneIDT mScrollingViewID = 0;
    LView* mScrollingView = nullptr;
    bool mVertical = true;
    bool mHorizontal = false;
    SInt16 mLineStep = 16;
    // A thumb being dragged: along which bar, and where in the thumb it was taken.
    bool mDraggingThumb = false;
    bool mDragVertical = true;
    SInt32 mDragGrip = 0;
};
