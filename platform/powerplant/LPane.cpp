/*
 * Implements the base pane. A pane is a frame size at a location in its superview's image, plus
 * three tri-state flags (visible, enabled, active) that follow the superview's. Drawing, refresh
 * and hit-testing are built on the revealed rectangle. Locations and ports are found by walking up
 * the superview chain, and the top of the chain supplies the window or printout port. Statics
 * record the last pane clicked and moused, and the destructor clears them when that pane dies.
 */
#include "platform/powerplant/LPane.h"

#include <algorithm>
#include <cstring>

#include "platform/powerplant/Layout.h"
#include "platform/powerplant/LView.h"
#include "platform/powerplant/LPrintout.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDeferred.h"

LView* LPane::sDefaultView = nullptr;
LPane* LPane::sLastPaneClicked = nullptr;
LPane* LPane::sLastPaneMoused = nullptr;
SInt16 LPane::sClickCount = 0;

namespace {

// The range of SInt16, the type QuickDraw Rect fields use.
bool Fits16(SInt64 v) { return v >= -32768 && v <= 32767; }

SPaneInfo InfoFromLayout(const SLayoutPane& item) {
    SPaneInfo info;
    info.paneID = item.paneID;
    info.width = item.frame.width;
    info.height = item.frame.height;
    info.visible = (item.flags & layout_Visible) != 0;
    info.enabled = (item.flags & layout_Enabled) != 0;
    info.bindings = item.bindings;
    info.left = item.frame.left;
    info.top = item.frame.top;
    info.userCon = item.userCon;
    // Panes read from a layout stream go into the view set by SetDefaultView.
    info.superView = LPane::GetDefaultView();
    return info;
}

}  // namespace

LPane::LPane() = default;

LPane::LPane(const SPaneInfo& info) { InitFrom(info); }

LPane::LPane(LStream* stream) { InitFrom(InfoFromLayout(LLayoutStream::PaneOf(stream))); }

// A copy takes geometry, ID, bindings and user constant but no superview; Latent states become On
// because the copy has nothing to wait on, while Off is kept.
LPane::LPane(const LPane& original)
    : mPaneID(original.mPaneID),
      mFrameSize(original.mFrameSize),
      mLocationInSuper(original.mLocationInSuper),
      mBindings(original.mBindings),
      mUserCon(original.mUserCon),
      mVisible(original.mVisible == triState_Off ? triState_Off : triState_On),
      mEnabled(original.mEnabled == triState_Off ? triState_Off : triState_On),
      mActive(triState_On) {}

void LPane::InitFrom(const SPaneInfo& info) {
    mPaneID = info.paneID;
    mFrameSize = SDimension16{info.width, info.height};
    mLocationInSuper = SPoint32{info.left, info.top};
    mBindings = info.bindings;
    mUserCon = info.userCon;
    mVisible = info.visible ? triState_On : triState_Off;
    mEnabled = info.enabled ? triState_On : triState_Off;
    mActive = triState_On;
    // The states are set before PutInside so that it can bring them in line with the new
    // superview's.
    if (info.superView) PutInside(info.superView);
}

LPane::~LPane() {
    // Clears the statics so they are not left pointing at a destroyed pane.
    if (sLastPaneClicked == this) sLastPaneClicked = nullptr;
    if (sLastPaneMoused == this) sLastPaneMoused = nullptr;
    if (mSuperView) {
        // Invalidates the spot the pane covered before it leaves; the call is qualified, so
        // LPane's own Refresh runs.
        if (IsVisible()) LPane::Refresh();
        mSuperView->RemoveSubPane(this);
        mSuperView = nullptr;
    }
}

void LPane::FinishCreate() { FinishCreateSelf(); }

void LPane::DeleteWhenSafe() {
    // During dispatch the pane is hidden at once and stops being the last pane clicked, though
    // deletion waits for the scope to end.
    if (PP::IsDispatching()) {
        Hide();
        if (sLastPaneClicked == this) sLastPaneClicked = nullptr;
    }
    PP::DeleteWhenSafe(this);
}

LView* LPane::GetDefaultView() { return sDefaultView; }
void LPane::SetDefaultView(LView* view) { sDefaultView = view; }

void LPane::SetPaneID(PaneIDT id) {
    if (id == mPaneID) return;
    // The root view indexes panes by ID, so the pane is unindexed under its old ID and indexed
    // again under the new one.
    LView* root = mSuperView ? mSuperView->RootView() : nullptr;
    if (root) root->UnindexPane(this);
    mPaneID = id;
    if (root) root->IndexPane(this);
}

LPane* LPane::FindPaneByID(PaneIDT id) { return id == mPaneID ? this : nullptr; }

StringPtr LPane::GetDescriptor(Str255 outText) const {
    // An empty Pascal string: length byte 0.
    outText[0] = 0;
    return outText;
}

void LPane::SetDescriptor(ConstStr255Param) {}

void LPane::GetPaneInfo(SPaneInfo& info) const {
    info.paneID = mPaneID;
    info.width = mFrameSize.width;
    info.height = mFrameSize.height;
    info.visible = mVisible != triState_Off;
    info.enabled = mEnabled != triState_Off;
    info.bindings = mBindings;
    info.left = mLocationInSuper.h;
    info.top = mLocationInSuper.v;
    info.userCon = mUserCon;
    info.superView = mSuperView;
}

void LPane::PutInside(LView* view, bool) {
    if (mSuperView == view) return;
    if (mSuperView) mSuperView->RemoveSubPane(this);
    if (auto* self = dynamic_cast<LView*>(this)) self->mIndex.reset();  // the new root indexes it
    mSuperView = view;
    if (view == nullptr) return;
    view->AddSubPane(this);
    // Follow the new superview's states, keeping our own Off settings.
    if (mVisible != triState_Off) {
        // A Latent pane moved into a visible view shows; an On pane moved into a hidden view
        // becomes Latent.
        if (view->IsVisible() && mVisible == triState_Latent) SuperShow();
        if (!view->IsVisible() && mVisible == triState_On) SuperHide();
    }
    if (mEnabled != triState_Off) {
        if (view->IsEnabled() && mEnabled == triState_Latent) SuperEnable();
        if (!view->IsEnabled() && mEnabled == triState_On) SuperDisable();
    }
    if (mActive != triState_Off) {
        if (view->IsActive() && mActive == triState_Latent) SuperActivate();
        if (!view->IsActive() && mActive == triState_On) SuperDeactivate();
    }
}

LWindow* LPane::GetContainerWindow() const {
    const LPane* top = this;
    while (top->mSuperView) top = top->mSuperView;
    // nullptr when the top of the chain is not a window, as for a pane with no superview or one
    // inside a printout.
    return dynamic_cast<LWindow*>(const_cast<LPane*>(top));
}

GrafPort* LPane::GetMacPort() const {
    const LPane* top = this;
    while (top->mSuperView) top = top->mSuperView;
    if (auto* window = dynamic_cast<LWindow*>(const_cast<LPane*>(top))) return window->GetGrafPort();
    if (auto* printout = dynamic_cast<LPrintout*>(const_cast<LPane*>(top))) return printout->GetGrafPort();
    return nullptr;
}

// --- Geometry ---

void LPane::GetFrameLocation(SPoint32& location) const {
    if (mSuperView) {
        SPoint32 image;
        mSuperView->GetImageLocation(image);
        // The stored location is relative to the superview's image, so the image's location is
        // added to reach port coordinates.
        location = SPoint32{image.h + mLocationInSuper.h, image.v + mLocationInSuper.v};
    } else {
        location = SPoint32{};  // a top view is its port
    }
}

bool LPane::CalcPortFrameRect(Rect& frame) const {
    SPoint32 loc;
    GetFrameLocation(loc);
    // The sums are 64-bit so that overflow can be tested; a pane at v 32760 with height 20 (bottom
    // 32780) gives an empty rect and false.
    const SInt64 right = SInt64(loc.h) + mFrameSize.width, bottom = SInt64(loc.v) + mFrameSize.height;
    if (!Fits16(loc.h) || !Fits16(loc.v) || !Fits16(right) || !Fits16(bottom)) {
        frame = Rect{};
        return false;
    }
    // Rect fields run top, left, bottom, right.
    frame = Rect{SInt16(loc.v), SInt16(loc.h), SInt16(bottom), SInt16(right)};
    return true;
}

void LPane::CalcRevealedRect(Rect& revealed) const {
    // A frame that cannot be represented leaves revealed empty.
    if (!CalcPortFrameRect(revealed)) return;
    if (mSuperView) {
        Rect superRevealed;
        mSuperView->CalcRevealedRect(superRevealed);
        // Intersecting with each ancestor's revealed rect hides any part outside a superview.
        SectRect(&revealed, &superRevealed, &revealed);
    }
}

SInt16 LPane::GetExposedHeight() const {
    Rect revealed;
    CalcRevealedRect(revealed);
    return EmptyRect(&revealed) ? 0 : static_cast<SInt16>(revealed.bottom - revealed.top);
}

void LPane::PlaceInSuperImageAt(SInt32 h, SInt32 v, bool refresh) {
    if (refresh) Refresh();
    mLocationInSuper = SPoint32{h, v};
    if (refresh) Refresh();
}

void LPane::PlaceInSuperFrameAt(SInt32 h, SInt32 v, bool refresh) {
    SPoint32 scroll;
    if (mSuperView) mSuperView->GetScrollPosition(scroll);
    // Frame coordinates plus scroll give image coordinates; (10,5) with scroll (0,100) places the
    // pane at image (10,105).
    PlaceInSuperImageAt(h + scroll.h, v + scroll.v, refresh);
}

void LPane::MoveBy(SInt32 dh, SInt32 dv, bool refresh) {
    PlaceInSuperImageAt(mLocationInSuper.h + dh, mLocationInSuper.v + dv, refresh);
}

void LPane::ResizeFrameTo(SInt16 width, SInt16 height, bool refresh) {
    if (refresh) Refresh();
    // Negative sizes become 0.
    mFrameSize = SDimension16{std::max<SInt16>(width, 0), std::max<SInt16>(height, 0)};
    if (refresh) Refresh();
}

void LPane::ResizeFrameBy(SInt16 dw, SInt16 dh, bool refresh) {
    ResizeFrameTo(static_cast<SInt16>(mFrameSize.width + dw), static_cast<SInt16>(mFrameSize.height + dh), refresh);
}

void LPane::AdaptToSuperFrameSize(SInt32 dw, SInt32 dh, bool refresh) {
    SInt32 moveH = 0, moveV = 0, growH = 0, growV = 0;
    // A right binding moves the pane by the width change, or stretches it when the pane is also
    // bound left; with dw 20, left+right grows the width by 20, right alone moves it 20. Top and
    // bottom do the same for height.
    if (mBindings.right) (mBindings.left ? growH : moveH) = dw;
    if (mBindings.bottom) (mBindings.top ? growV : moveV) = dh;
    if (moveH || moveV) MoveBy(moveH, moveV, refresh);
    if (growH || growV)
        ResizeFrameTo(static_cast<SInt16>(mFrameSize.width + growH), static_cast<SInt16>(mFrameSize.height + growV),
                      refresh);
}

bool LPane::Contains(SInt32 h, SInt32 v) const {
    SPoint32 loc;
    GetFrameLocation(loc);
    // Half-open: the right and bottom edges are outside.
    return h >= loc.h && h < loc.h + mFrameSize.width && v >= loc.v && v < loc.v + mFrameSize.height;
}

bool LPane::PointIsInFrame(SInt32 h, SInt32 v) const { return Contains(h, v); }

Point LPane::GlobalToPortPoint(Point global) const {
    LWindow* window = GetContainerWindow();
    return window ? window->GlobalToPort(global) : global;
}

Point LPane::PortToGlobalPoint(Point port) const {
    LWindow* window = GetContainerWindow();
    return window ? window->PortToGlobal(port) : port;
}

// --- Tri-states ---
// Each state turns On by itself only when the superview's is On (else it
// waits, Latent); turning Off is always its own; the superview's changes move
// only On and Latent into each other.

bool LPane::TurnOn(ETriState& state, bool superIsOn) {
    if (state != triState_Off) return false;
    // Show on a pane in a hidden view makes it Latent and returns false, so ShowSelf waits for
    // SuperShow.
    state = superIsOn ? triState_On : triState_Latent;
    return state == triState_On;
}

bool LPane::TurnOff(ETriState& state) {
    // True only when this turned an On state off; Latent to Off runs no hook.
    const bool wasOn = state == triState_On;
    state = triState_Off;
    return wasOn;
}

bool LPane::SuperTurnOn(ETriState& state) {
    if (state != triState_Latent) return false;
    state = triState_On;
    return true;
}

bool LPane::SuperTurnOff(ETriState& state) {
    if (state != triState_On) return false;
    state = triState_Latent;
    return true;
}

void LPane::Show() {
    if (TurnOn(mVisible, mSuperView == nullptr || mSuperView->IsVisible())) {
        ShowSelf();
        Refresh();
    }
}

void LPane::Hide() {
    if (mVisible == triState_On) Refresh();  // while it still shows
    if (TurnOff(mVisible)) HideSelf();
}

void LPane::SuperShow() {
    // Unlike SuperEnable and SuperActivate, visibility changes coming from the superview do not
    // refresh here.
    if (SuperTurnOn(mVisible)) ShowSelf();
}

void LPane::SuperHide() {
    if (SuperTurnOff(mVisible)) HideSelf();
}

void LPane::Enable() {
    if (TurnOn(mEnabled, mSuperView == nullptr || mSuperView->IsEnabled())) {
        EnableSelf();
        Refresh();
    }
}

void LPane::Disable() {
    if (TurnOff(mEnabled)) {
        DisableSelf();
        Refresh();
    }
}

void LPane::SuperEnable() {
    if (SuperTurnOn(mEnabled)) {
        EnableSelf();
        Refresh();
    }
}

void LPane::SuperDisable() {
    if (SuperTurnOff(mEnabled)) {
        DisableSelf();
        Refresh();
    }
}

void LPane::Activate() {
    if (TurnOn(mActive, mSuperView == nullptr || mSuperView->IsActive())) {
        ActivateSelf();
        Refresh();
    }
}

void LPane::Deactivate() {
    if (TurnOff(mActive)) {
        DeactivateSelf();
        Refresh();
    }
}

void LPane::SuperActivate() {
    if (SuperTurnOn(mActive)) {
        ActivateSelf();
        Refresh();
    }
}

void LPane::SuperDeactivate() {
    if (SuperTurnOff(mActive)) {
        DeactivateSelf();
        Refresh();
    }
}

// --- Drawing ---

void LPane::Draw(RgnHandle updateRgn) {
    if (!IsVisible()) return;
    Rect revealed;
    CalcRevealedRect(revealed);
    // Skips drawing when nothing is revealed, or when an update region is given and misses the
    // revealed rect.
    if (EmptyRect(&revealed) || (updateRgn && !updateRgn->Intersects(revealed))) return;
    if (FocusDraw()) DrawSelf();
}

bool LPane::FocusDraw(LPane*) {
    GrafPort* port = GetMacPort();
    if (port == nullptr) return false;
    SetPort(port);
    Rect revealed;
    CalcRevealedRect(revealed);
    // The clip is the revealed rect, narrowed by the window's draw area when one is set; clipAll
    // flags an empty clip.
    QDRegion clip(revealed);
    if (LWindow* window = GetContainerWindow())
        if (const QDRegion* area = window->GetDrawArea()) clip.Intersect(*area);
    port->clip = clip;
    port->clipAll = clip.IsEmpty();
    port->ApplyClip();
    return true;
}

void LPane::Refresh() {
    // A hidden pane refreshes nothing, which is why Hide refreshes before it turns the state off.
    if (!IsVisible()) return;
    Rect revealed;
    CalcRevealedRect(revealed);
    RefreshRect(revealed);
}

void LPane::RefreshRect(const Rect& rect) {
    if (EmptyRect(&rect)) return;
    // Only a pane inside a window invalidates anything.
    if (LWindow* window = GetContainerWindow()) window->InvalPortRect(rect);
}

void LPane::DontRefresh(bool) {}

void LPane::UpdatePort() {
    if (LWindow* window = GetContainerWindow()) window->UpdatePort();
}

// --- Mouse ---

void LPane::Click(SMouseDownEvent& event) {
    // Disabled panes ignore clicks and do not become the last pane clicked.
    if (!IsEnabled()) return;
    sLastPaneClicked = this;
    ClickSelf(event);
}

void LPane::EventMouseUp(const EventRecord&) {}

void LPane::TrackMouseDrag(Point, const EventRecord&) {}

bool LPane::WheelScrolled(SInt16 notchesAcross, SInt16 notchesDown) {
    // An unhandled wheel turn passes up the superview chain; the result is false when no ancestor
    // takes it.
    return mSuperView != nullptr && mSuperView->WheelScrolled(notchesAcross, notchesDown);
}

// A plain pane reports no subpane hit; overrides return the hit subpane.
LPane* LPane::FindSubPaneHitBy(SInt32, SInt32) const { return nullptr; }

LPane* LPane::FindDeepSubPaneContaining(SInt32 h, SInt32 v) const {
    const LPane* deepest = this;
    while (LPane* sub = deepest->FindSubPaneHitBy(h, v)) deepest = sub;
    return const_cast<LPane*>(deepest);
}

void LPane::AdjustMouse(Point portMouse, const EventRecord& event) {
    sLastPaneMoused = this;
    AdjustMouseSelf(portMouse, event);
}

// Shows the arrow cursor unless an override picks another.
void LPane::AdjustMouseSelf(Point, const EventRecord&) { SetCursorKind(PP::CursorKind::Arrow); }
