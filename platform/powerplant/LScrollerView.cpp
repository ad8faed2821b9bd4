/*
 * A scroller keeps one scrolling view sized to its frame minus the bar strips and draws its own
 * bars over those strips. Arrow and track clicks become a control part, then a distance (a line or
 * a page), then a pinned scroll of the scrolling view. A thumb press instead starts a drag that
 * TrackMouseDrag and EventMouseUp follow. Bar geometry is rebuilt from the scrolling view's scroll
 * position, image and frame each time it is needed, so nothing about the bars is stored.
 */
#include "platform/powerplant/LScrollerView.h"

#include <algorithm>

#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"

LScrollerView::LScrollerView(LStream* stream) : LView(stream) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    mScrollingViewID = item.extra;
    mVertical = item.value != 2;
    mHorizontal = item.value != 1;
    // A positive maxValue sets the line step, capped to fit SInt16: 40000 gives 32767.
    if (item.maxValue > 0) mLineStep = static_cast<SInt16>(std::min<SInt32>(item.maxValue, 32767));
}

LScrollerView::LScrollerView(const SPaneInfo& info, bool vertical, bool horizontal, SInt16 lineStep)
    : LView(info, SViewInfo{}), mVertical(vertical), mHorizontal(horizontal), mLineStep(lineStep) {
    mImageSize = SDimension32{info.width, info.height};
}

void LScrollerView::FinishCreateSelf() {
    // An ID naming a pane that is not an LView casts to null, which leaves no scrolling view
    // installed.
    if (mScrollingViewID != 0) InstallView(dynamic_cast<LView*>(FindPaneByID(mScrollingViewID)));
}

void LScrollerView::InstallView(LView* scrollingView) {
    mScrollingView = scrollingView;
    if (scrollingView == nullptr) return;
    if (scrollingView->GetSuperView() != this) scrollingView->PutInside(this);
    scrollingView->PlaceInSuperImageAt(0, 0, false);
    // The scrolling view fills the frame less each bar's strip; a 200 by 100 scroller with both
    // bars gives it 185 by 85.
    scrollingView->ResizeFrameTo(static_cast<SInt16>(mFrameSize.width - (mVertical ? kBarWidth : 0)),
                                 static_cast<SInt16>(mFrameSize.height - (mHorizontal ? kBarWidth : 0)), false);
    AdjustScrollBars();
}

void LScrollerView::ResizeFrameTo(SInt16 width, SInt16 height, bool refresh) {
    LPane::ResizeFrameTo(width, height, refresh);
    mImageSize = SDimension32{width, height};
    // Reinstalling resizes the scrolling view to the new frame and pins its scroll position again.
    if (mScrollingView) InstallView(mScrollingView);
}

SInt32 LScrollerView::PageStep(bool vertical) const {
    SDimension16 size;
    mScrollingView->GetFrameSize(size);
    const SInt32 page = (vertical ? size.height : size.width) - mLineStep;
    return std::max<SInt32>(page, mLineStep);
}

SInt32 LScrollerView::PartDistance(SInt16 part, SInt32 line, SInt32 page) {
    switch (part) {
        case kControlUpButtonPart: return -line;
        case kControlDownButtonPart: return line;
        case kControlPageUpPart: return -page;
        case kControlPageDownPart: return page;
        default: return 0;
    }
}

void LScrollerView::ScrollAlong(bool vertical, SInt32 distance) {
    if (mScrollingView == nullptr) return;
    // Redraws only when the pinned scroll actually moved.
    if (mScrollingView->ScrollPinnedImageBy(vertical ? 0 : distance, vertical ? distance : 0, true)) Refresh();
}

void LScrollerView::VertScroll(SInt16 part) {
    if (mScrollingView) ScrollAlong(true, PartDistance(part, mLineStep, PageStep(true)));
}

void LScrollerView::HorizScroll(SInt16 part) {
    if (mScrollingView) ScrollAlong(false, PartDistance(part, mLineStep, PageStep(false)));
}

void LScrollerView::AdjustScrollBars() {
    // A zero scroll pulls the position back into range after the image or frame changed size.
    if (mScrollingView) mScrollingView->ScrollPinnedImageBy(0, 0, false);
    Refresh();
}

// Turns along an axis without a bar go on to the views around this one.
bool LScrollerView::WheelScrolled(SInt16 notchesAcross, SInt16 notchesDown) {
    const SInt16 across = mHorizontal ? notchesAcross : 0, down = mVertical ? notchesDown : 0;
    if (mScrollingView == nullptr || (across == 0 && down == 0))
        return LView::WheelScrolled(notchesAcross, notchesDown);
    const auto perNotch = [&](bool vertical) { return std::min<SInt32>(kWheelLines * mLineStep, PageStep(vertical)); };
    // Returns false, without passing the turn on, when the view is already pinned at that end.
    if (!mScrollingView->ScrollPinnedImageBy(across * perNotch(false), down * perNotch(true), true)) return false;
    Refresh();
    return true;
}

SInt32 LScrollerView::Bar::ThumbStart() const {
    const SInt32 at = std::clamp<SInt32>(scroll, 0, maxScroll);
    // Maps the scroll position onto the thumb's travel with rounding: track start 15, travel 100,
    // maxScroll 300 and scroll 150 give 15 + 15150/300 = 65. It is only valid when HasThumb, since
    // it divides by maxScroll.
    return TrackStart() + static_cast<SInt32>((SInt64(ThumbTravel()) * at + maxScroll / 2) / maxScroll);
}

SInt32 LScrollerView::Bar::ScrollForThumbAt(SInt32 thumbStart) const {
    const SInt32 offset = std::clamp<SInt32>(thumbStart - TrackStart(), 0, ThumbTravel());
    // The inverse of ThumbStart: offset 50 with travel 100 and maxScroll 300 gives (15000 + 50) /
    // 100 = 150.
    return static_cast<SInt32>((SInt64(offset) * maxScroll + ThumbTravel() / 2) / ThumbTravel());
}

LScrollerView::Bar LScrollerView::BarAlong(bool vertical, const Rect& frame) const {
    SPoint32 scroll;
    mScrollingView->GetScrollPosition(scroll);
    SDimension32 image;
    mScrollingView->GetImageSize(image);
    SDimension16 size;
    mScrollingView->GetFrameSize(size);
    Bar bar;
    if (vertical) {
        bar.start = frame.top;
        // With both bars, each stops short of the corner square the other one covers.
        bar.end = frame.bottom - (mHorizontal ? kBarWidth : 0);
        bar.scroll = scroll.v;
        // Zero when the image fits in the frame, which leaves the bar without a thumb.
        bar.maxScroll = std::max<SInt32>(0, image.height - size.height);
    } else {
        bar.start = frame.left;
        bar.end = frame.right - (mVertical ? kBarWidth : 0);
        bar.scroll = scroll.h;
        bar.maxScroll = std::max<SInt32>(0, image.width - size.width);
    }
    return bar;
}

void LScrollerView::ClickSelf(const SMouseDownEvent& event) {
    Rect frame;
    if (mScrollingView == nullptr || !CalcLocalFrameRect(frame)) return;
    const Point p = event.wherePort;
    // The right strip is checked first, so a point in both strips goes to the vertical bar.
    if (mVertical && p.h >= frame.right - kBarWidth) ClickBar(true, BarAlong(true, frame), p.v);
    else if (mHorizontal && p.v >= frame.bottom - kBarWidth) ClickBar(false, BarAlong(false, frame), p.h);
}

// The end arrows scroll a line, the track before or after the thumb a page;
// a press on the thumb takes it for a drag.
void LScrollerView::ClickBar(bool vertical, const Bar& bar, SInt32 where) {
    // Without a thumb, the middle of the track divides the page-up area from the page-down area.
    const SInt32 thumb = bar.HasThumb() ? bar.ThumbStart() : (bar.TrackStart() + bar.TrackEnd()) / 2;
    SInt16 part;
    if (where < bar.TrackStart()) part = kControlUpButtonPart;
    else if (where >= bar.TrackEnd()) part = kControlDownButtonPart;
    else if (bar.HasThumb() && where >= thumb && where < thumb + kBarWidth) {
        mDraggingThumb = true;
        mDragVertical = vertical;
        // The grip is the pointer's distance from the thumb's leading edge, subtracted again on
        // every drag step.
        mDragGrip = where - thumb;
        return;
    } else part = where < thumb ? kControlPageUpPart : kControlPageDownPart;
    if (vertical) VertScroll(part);
    else HorizScroll(part);
}

// The thumb keeps the place under the pointer where it was taken.
void LScrollerView::TrackMouseDrag(Point portWhere, const EventRecord&) {
    Rect frame;
    if (!mDraggingThumb || mScrollingView == nullptr || !CalcLocalFrameRect(frame)) return;
    const Bar bar = BarAlong(mDragVertical, frame);
    if (!bar.HasThumb()) return;
    const SInt32 where = mDragVertical ? portWhere.v : portWhere.h;
    // Scrolls by the difference between the target position and the current one, so the pinned
    // scroll lands on the target.
    ScrollAlong(mDragVertical, bar.ScrollForThumbAt(where - mDragGrip) - bar.scroll);
}

void LScrollerView::EventMouseUp(const EventRecord& event) {
    // Applies the last pointer position before ending the drag.
    if (mDraggingThumb) TrackMouseDrag(GlobalToPortPoint(event.where), event);
    mDraggingThumb = false;
}

void LScrollerView::DrawSelf() {
    Rect frame;
    if (mScrollingView == nullptr || !CalcLocalFrameRect(frame)) return;
    for (const bool vertical : {true, false}) {
        if (!(vertical ? mVertical : mHorizontal)) continue;
        const Bar bar = BarAlong(vertical, frame);
        // The part of the bar from `from` to `to` along it.
        const auto along = [&](SInt32 from, SInt32 to) {
            // Builds a rectangle spanning the bar strip's width between two positions along the
            // bar.
            const auto a = static_cast<SInt16>(from), b = static_cast<SInt16>(to);
            return vertical ? Rect{a, static_cast<SInt16>(frame.right - kBarWidth), b, frame.right}
                            : Rect{static_cast<SInt16>(frame.bottom - kBarWidth), a, frame.bottom, b};
        };
        Rect whole = along(bar.start, bar.end);
        EraseRect(&whole);
        FrameRect(&whole);
        if (bar.HasThumb()) {
            // The thumb is a square, kBarWidth long.
            Rect thumb = along(bar.ThumbStart(), bar.ThumbStart() + kBarWidth);
            FillRect(&thumb, &kGrayPattern);
        }
    }
}
