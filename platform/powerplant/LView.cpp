/*
 * Views hold subpanes and pass draws, clicks, resizes and state changes down to them. They also
 * keep an image that can be scrolled under the frame. Pane lookup by ID uses a multimap kept only
 * on the root view. It is built on the first FindPaneByID, then updated by AddSubPane and
 * RemoveSubPane through IndexSubtree. Attachments hear OwnerFinished after the view's own
 * FinishCreate.
 */
#include "platform/powerplant/LView.h"

#include <algorithm>

#include "platform/powerplant/Layout.h"
#include "platform/powerplant/LWindow.h"

namespace {
SViewInfo ViewInfoFromLayout(const SLayoutPane& item) {
    SViewInfo info;
    info.imageSize = item.image;
    if (info.imageSize.width == 0 && info.imageSize.height == 0)
        info.imageSize = SDimension32{item.frame.width, item.frame.height};
    return info;
}

bool IsInside(const LPane* pane, const LView* view) {
    // Walks up from the pane's super view, so a view never counts as inside itself.
    for (const LPane* p = pane->GetSuperView(); p; p = p->GetSuperView())
        if (p == view) return true;
    return false;
}
}  // namespace

LView::LView() = default;

LView::LView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo)
    : LPane(paneInfo),
      mImageSize(viewInfo.imageSize),
      mScrollPosition(viewInfo.scrollPos),
      mScrollUnit(viewInfo.scrollUnit) {}

LView::LView(LStream* stream) : LPane(stream) {
    const SViewInfo info = ViewInfoFromLayout(LLayoutStream::PaneOf(stream));
    mImageSize = info.imageSize;
}

LView::LView(const LView& original)
    : LPane(original),
      mImageSize(original.mImageSize),
      mScrollPosition(original.mScrollPosition),
      mScrollUnit(original.mScrollUnit) {}

LView::~LView() {
    DeleteAllSubPanes();
    mAttachments.clear();
}

void LView::DeleteAllSubPanes() {
    while (!mSubPanes.empty()) delete mSubPanes.back();
}

// --- Subpanes and the index ---

LView* LView::RootView() {
    LView* root = this;
    while (root->mSuperView) root = root->mSuperView;
    return root;
}

void LView::AddSubPane(LPane* sub) {
    mSubPanes.push_back(sub);
    RootView()->IndexSubtree(sub, true);
}

void LView::RemoveSubPane(LPane* sub) {
    // Unindexes first, while the pane's subtree is still reachable from the root.
    RootView()->IndexSubtree(sub, false);
    // Tables delete their last rows first: search from the back.
    auto it = std::find(mSubPanes.rbegin(), mSubPanes.rend(), sub);
    // Converting the reverse iterator with std::next(it).base() gives the forward iterator to the
    // same element.
    if (it != mSubPanes.rend()) mSubPanes.erase(std::next(it).base());
}

void LView::IndexPane(LPane* pane) {
    LView* root = RootView();
    if (root->mIndex) root->mIndex->emplace(pane->GetPaneID(), pane);
}

void LView::UnindexPane(LPane* pane) {
    LView* root = RootView();
    if (!root->mIndex) return;
    auto [first, last] = root->mIndex->equal_range(pane->GetPaneID());
    for (auto it = first; it != last; ++it)
        if (it->second == pane) {
            root->mIndex->erase(it);
            return;
        }
}

// Adds or removes a pane and everything inside it (called on the root; the
// index is built on first use, so an unbuilt index needs no upkeep).
void LView::IndexSubtree(LPane* pane, bool add) {
    if (!mIndex) return;
    // Only the root holds the index, and IndexPane and UnindexPane look up the root again.
    // UnindexPane removes only the entry for this pane object, leaving other panes with the same
    // ID.
    add ? IndexPane(pane) : UnindexPane(pane);
    if (auto* view = dynamic_cast<LView*>(pane))
        for (LPane* sub : view->mSubPanes) IndexSubtree(sub, add);
}

LPane* LView::SearchSubtree(PaneIDT id) {
    for (LPane* sub : mSubPanes) {
        if (sub->GetPaneID() == id) return sub;
        if (auto* view = dynamic_cast<LView*>(sub))
            if (LPane* found = view->SearchSubtree(id)) return found;
    }
    return nullptr;
}

LPane* LView::FindPaneByID(PaneIDT id) {
    // A view's own ID matches before any subpane's.
    if (id == mPaneID) return this;
    LView* root = RootView();
    if (!root->mIndex) {
        root->mIndex = std::make_unique<std::unordered_multimap<PaneIDT, LPane*>>();
        for (LPane* sub : root->mSubPanes) root->IndexSubtree(sub, true);
    }
    LPane* found = nullptr;
    int count = 0;
    auto [first, last] = root->mIndex->equal_range(id);
    for (auto it = first; it != last; ++it)
        if (IsInside(it->second, this)) {
            found = it->second;
            ++count;
        }
    // Several panes share the ID: the first in build order wins, as a search would find it.
    return count <= 1 ? found : SearchSubtree(id);
}

LPane* LView::FindSubPaneHitBy(SInt32 h, SInt32 v) const {
    for (auto it = mSubPanes.rbegin(); it != mSubPanes.rend(); ++it)
        if ((*it)->IsVisible() && (*it)->PointIsInFrame(h, v)) return *it;
    return nullptr;
}

void LView::Click(SMouseDownEvent& event) {
    LPane* hit = FindSubPaneHitBy(event.wherePort.h, event.wherePort.v);
    if (hit)
        hit->Click(event);
    else
        LPane::Click(event);
}

void LView::AddAttachment(LAttachment* attachment) { mAttachments.emplace_back(attachment); }

// --- Image ---

void LView::GetImageLocation(SPoint32& portLocation) const {
    SPoint32 frame;
    GetFrameLocation(frame);
    // The image's origin is the frame origin moved back by the scroll position.
    portLocation = SPoint32{frame.h - mScrollPosition.h, frame.v - mScrollPosition.v};
}

void LView::ResizeImageTo(SInt32 width, SInt32 height, bool refresh) {
    mImageSize = SDimension32{std::max<SInt32>(width, 0), std::max<SInt32>(height, 0)};
    if (refresh) Refresh();
}

void LView::ResizeImageBy(SInt32 dw, SInt32 dh, bool refresh) {
    ResizeImageTo(mImageSize.width + dw, mImageSize.height + dh, refresh);
}

void LView::ScrollImageBy(SInt32 dh, SInt32 dv, bool refresh) {
    if (dh == 0 && dv == 0) return;
    mScrollPosition.h += dh;
    mScrollPosition.v += dv;
    if (refresh) Refresh();
}

void LView::ScrollImageTo(SInt32 left, SInt32 top, bool refresh) {
    ScrollImageBy(left - mScrollPosition.h, top - mScrollPosition.v, refresh);
}

bool LView::ScrollPinnedImageBy(SInt32 dh, SInt32 dv, bool refresh) {
    const SInt32 maxH = std::max<SInt32>(0, mImageSize.width - mFrameSize.width);
    const SInt32 maxV = std::max<SInt32>(0, mImageSize.height - mFrameSize.height);
    const SInt32 h = std::clamp<SInt32>(mScrollPosition.h + dh, 0, maxH);
    const SInt32 v = std::clamp<SInt32>(mScrollPosition.v + dv, 0, maxV);
    // Both axes are pinned to [0, image − frame]. With image height 500, frame 200 and position
    // 250, scrolling by 100 stops at 300. It returns false when nothing moved.
    if (h == mScrollPosition.h && v == mScrollPosition.v) return false;
    ScrollImageTo(h, v, refresh);
    return true;
}

bool LView::ScrollToPanePart(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
    SInt32 dh = 0, dv = 0;
    if (left < mScrollPosition.h) dh = left - mScrollPosition.h;
    else if (right > mScrollPosition.h + mFrameSize.width) dh = right - (mScrollPosition.h + mFrameSize.width);
    if (top < mScrollPosition.v) dv = top - mScrollPosition.v;
    else if (bottom > mScrollPosition.v + mFrameSize.height) dv = bottom - (mScrollPosition.v + mFrameSize.height);
    return ScrollPinnedImageBy(dh, dv, true);
}

// --- Drawing and states reach the subpanes ---

void LView::Draw(RgnHandle updateRgn) {
    if (!IsVisible()) return;
    Rect revealed;
    CalcRevealedRect(revealed);
    // Skips hidden views, views with nothing revealed and views outside the update region, and
    // skips their subpanes with them.
    if (EmptyRect(&revealed) || (updateRgn && !updateRgn->Intersects(revealed))) return;
    if (FocusDraw()) DrawSelf();
    for (LPane* sub : mSubPanes) sub->Draw(updateRgn);
}

void LView::ResizeFrameTo(SInt16 width, SInt16 height, bool refresh) {
    const SInt32 dw = width - mFrameSize.width, dh = height - mFrameSize.height;
    LPane::ResizeFrameTo(width, height, refresh);
    if (dw == 0 && dh == 0) return;
    // Iterates over a copy so subpanes added or removed during adaptation do not disturb the loop.
    const auto subs = mSubPanes;
    for (LPane* sub : subs) sub->AdaptToSuperFrameSize(dw, dh, refresh);
}

// A change of this view's own state reaches the subpanes as a super change.
template <class Change>
void LView::PassOn(const ETriState& state, Change change, void (LPane::*superOn)(), void (LPane::*superOff)()) {
    const bool wasOn = state == triState_On;
    change();
    const bool isOn = state == triState_On;
    // Subpanes hear only a real change between on and not on; a call that leaves the state as it
    // was stops here.
    if (wasOn == isOn) return;
    const auto subs = mSubPanes;
    for (LPane* sub : subs) (sub->*(isOn ? superOn : superOff))();
}

void LView::Show() { PassOn(mVisible, [this] { LPane::Show(); }, &LPane::SuperShow, &LPane::SuperHide); }
void LView::Hide() { PassOn(mVisible, [this] { LPane::Hide(); }, &LPane::SuperShow, &LPane::SuperHide); }
void LView::SuperShow() { PassOn(mVisible, [this] { LPane::SuperShow(); }, &LPane::SuperShow, &LPane::SuperHide); }
void LView::SuperHide() { PassOn(mVisible, [this] { LPane::SuperHide(); }, &LPane::SuperShow, &LPane::SuperHide); }
void LView::Enable() { PassOn(mEnabled, [this] { LPane::Enable(); }, &LPane::SuperEnable, &LPane::SuperDisable); }
void LView::Disable() { PassOn(mEnabled, [this] { LPane::Disable(); }, &LPane::SuperEnable, &LPane::SuperDisable); }
void LView::SuperEnable() {
    PassOn(mEnabled, [this] { LPane::SuperEnable(); }, &LPane::SuperEnable, &LPane::SuperDisable);
}
void LView::SuperDisable() {
    PassOn(mEnabled, [this] { LPane::SuperDisable(); }, &LPane::SuperEnable, &LPane::SuperDisable);
}
void LView::Activate() {
    PassOn(mActive, [this] { LPane::Activate(); }, &LPane::SuperActivate, &LPane::SuperDeactivate);
}
void LView::Deactivate() {
    PassOn(mActive, [this] { LPane::Deactivate(); }, &LPane::SuperActivate, &LPane::SuperDeactivate);
}
void LView::SuperActivate() {
    PassOn(mActive, [this] { LPane::SuperActivate(); }, &LPane::SuperActivate, &LPane::SuperDeactivate);
}
void LView::SuperDeactivate() {
    PassOn(mActive, [this] { LPane::SuperDeactivate(); }, &LPane::SuperActivate, &LPane::SuperDeactivate);
}

void LView::FinishCreate() {
    LPane::FinishCreate();
    // Attachments run after the view's own finishing, so they can look up its subpanes by ID.
    for (auto& attachment : mAttachments) attachment->OwnerFinished(this);
}
