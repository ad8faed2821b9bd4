#include "platform/powerplant/LScrollerView.h"

#include <algorithm>

#include "platform/powerplant/Layout.h"
#include "platform/powerplant/Quickdraw.h"

LScrollerView::LScrollerView(LStream* stream) : LView(stream) {
    const SLayoutPane& item = LLayoutStream::PaneOf(stream);
    mScrollingViewID = item.extra;
    mVertical = item.value != 2;
    mHorizontal = item.value != 1;
    if (item.maxValue > 0) mLineStep = static_cast<SInt16>(std::min<SInt32>(item.maxValue, 32767));
}

LScrollerView::LScrollerView(const SPaneInfo& info, bool vertical, bool horizontal, SInt16 lineStep)
    : LView(info, SViewInfo{}), mVertical(vertical), mHorizontal(horizontal), mLineStep(lineStep) {
    mImageSize = SDimension32{info.width, info.height};
}

void LScrollerView::FinishCreateSelf() {
    if (mScrollingViewID != 0) InstallView(dynamic_cast<LView*>(FindPaneByID(mScrollingViewID)));
}

void LScrollerView::InstallView(LView* scrollingView) {
    mScrollingView = scrollingView;
    if (scrollingView == nullptr) return;
    if (scrollingView->GetSuperView() != this) scrollingView->PutInside(this);
    scrollingView->PlaceInSuperImageAt(0, 0, false);
    scrollingView->ResizeFrameTo(static_cast<SInt16>(mFrameSize.width - (mVertical ? kBarWidth : 0)),
                                 static_cast<SInt16>(mFrameSize.height - (mHorizontal ? kBarWidth : 0)), false);
    AdjustScrollBars();
}

void LScrollerView::ResizeFrameTo(SInt16 width, SInt16 height, bool refresh) {
    LPane::ResizeFrameTo(width, height, refresh);
    mImageSize = SDimension32{width, height};
    if (mScrollingView) InstallView(mScrollingView);
}

SInt32 LScrollerView::PageStep(bool vertical) const {
    SDimension16 size;
    mScrollingView->GetFrameSize(size);
    const SInt32 page = (vertical ? size.height : size.width) - mLineStep;
    return std::max<SInt32>(page, mLineStep);
}

void LScrollerView::VertScroll(SInt16 part) {
    if (mScrollingView == nullptr) return;
    SInt32 dv = 0;
    switch (part) {
        case kControlUpButtonPart: dv = -mLineStep; break;
        case kControlDownButtonPart: dv = mLineStep; break;
        case kControlPageUpPart: dv = -PageStep(true); break;
        case kControlPageDownPart: dv = PageStep(true); break;
        default: return;
    }
    if (mScrollingView->ScrollPinnedImageBy(0, dv, true)) Refresh();
}

void LScrollerView::HorizScroll(SInt16 part) {
    if (mScrollingView == nullptr) return;
    SInt32 dh = 0;
    switch (part) {
        case kControlUpButtonPart: dh = -mLineStep; break;
        case kControlDownButtonPart: dh = mLineStep; break;
        case kControlPageUpPart: dh = -PageStep(false); break;
        case kControlPageDownPart: dh = PageStep(false); break;
        default: return;
    }
    if (mScrollingView->ScrollPinnedImageBy(dh, 0, true)) Refresh();
}

void LScrollerView::AdjustScrollBars() {
    if (mScrollingView) mScrollingView->ScrollPinnedImageBy(0, 0, false);
    Refresh();
}

// Clicks on a bar: the end arrows scroll a line, the track above or below the thumb a page.
void LScrollerView::ClickSelf(const SMouseDownEvent& event) {
    Rect frame;
    if (mScrollingView == nullptr || !CalcLocalFrameRect(frame)) return;
    const Point p = event.wherePort;
    if (mVertical && p.h >= frame.right - kBarWidth) {
        const SInt32 barTop = frame.top, barBottom = frame.bottom - (mHorizontal ? kBarWidth : 0);
        SPoint32 scroll;
        mScrollingView->GetScrollPosition(scroll);
        SDimension32 image;
        mScrollingView->GetImageSize(image);
        const SInt32 track = barBottom - barTop - 2 * kBarWidth;
        const SInt32 thumb = barTop + kBarWidth + (image.height > 0 ? SInt32(SInt64(track) * scroll.v / image.height) : 0);
        if (p.v < barTop + kBarWidth) VertScroll(kControlUpButtonPart);
        else if (p.v >= barBottom - kBarWidth) VertScroll(kControlDownButtonPart);
        else VertScroll(p.v < thumb ? kControlPageUpPart : kControlPageDownPart);
    } else if (mHorizontal && p.v >= frame.bottom - kBarWidth) {
        const SInt32 barLeft = frame.left, barRight = frame.right - (mVertical ? kBarWidth : 0);
        if (p.h < barLeft + kBarWidth) HorizScroll(kControlUpButtonPart);
        else if (p.h >= barRight - kBarWidth) HorizScroll(kControlDownButtonPart);
        else HorizScroll(p.h < (barLeft + barRight) / 2 ? kControlPageUpPart : kControlPageDownPart);
    }
}

void LScrollerView::DrawSelf() {
    Rect frame;
    if (mScrollingView == nullptr || !CalcLocalFrameRect(frame)) return;
    SPoint32 scroll;
    mScrollingView->GetScrollPosition(scroll);
    SDimension32 image;
    mScrollingView->GetImageSize(image);
    SDimension16 size;
    mScrollingView->GetFrameSize(size);
    if (mVertical) {
        Rect bar{frame.top, static_cast<SInt16>(frame.right - kBarWidth),
                 static_cast<SInt16>(frame.bottom - (mHorizontal ? kBarWidth : 0)), frame.right};
        EraseRect(&bar);
        FrameRect(&bar);
        const SInt32 track = bar.bottom - bar.top - 2 * kBarWidth;
        if (image.height > size.height && track > kBarWidth) {
            const SInt32 thumbTop = bar.top + kBarWidth + SInt32(SInt64(track - kBarWidth) * scroll.v /
                                                                  std::max<SInt32>(1, image.height - size.height));
            Rect thumb{static_cast<SInt16>(thumbTop), bar.left, static_cast<SInt16>(thumbTop + kBarWidth), bar.right};
            FillRect(&thumb, &kGrayPattern);
        }
    }
    if (mHorizontal) {
        Rect bar{static_cast<SInt16>(frame.bottom - kBarWidth), frame.left,
                 frame.bottom, static_cast<SInt16>(frame.right - (mVertical ? kBarWidth : 0))};
        EraseRect(&bar);
        FrameRect(&bar);
    }
}
