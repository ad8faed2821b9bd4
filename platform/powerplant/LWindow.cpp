/*
 * Implements the window as the top view of a pane tree and a commander whose content lives in a
 * native host window. Construction fills sizes and limits from an SWindowInfo (or from a layout
 * through InfoFromLayout), registers with UDesktop, then asks the host for a native window with a
 * NativeLink as its client. Host callbacks come back through that link, each run contained. Size
 * changes from either side end in the same frame-then-image resize. Closing hides the window at
 * once and defers its deletion, and the destructor removes the panes before the native window.
 */
#include "platform/powerplant/LWindow.h"

#include <algorithm>
#include <cstring>

#include "platform/carbon/LException.h"
#include "platform/powerplant/LDragAndDrop.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/UDeferred.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/UHandlerErrors.h"
#include "platform/powerplant/UReanimator.h"

namespace {

// The pane ID is always 0, and the layout's visible flag, class ID, text traits and button IDs are
// not carried into the info.
SWindowInfo InfoFromLayout(const SLayout& layout) {
    const SLayoutWindow& w = layout.window;
    SWindowInfo info;
    info.kind = w.kind;
    info.bounds = w.bounds;
    info.title = w.title;
    info.hasCloseBox = w.hasCloseBox;
    info.resizable = w.resizable;
    info.menuBar = w.menuBar;
    info.minSize = w.minSize;
    info.maxSize = w.maxSize;
    info.paneID = 0;
    info.userCon = w.userCon;
    return info;
}

// Rect is {top, left, bottom, right}, so the default bounds {50, 50, 250, 350} give width 300 and
// height 200; the result is narrowed to SInt16.
SInt16 Width(const Rect& r) { return static_cast<SInt16>(r.right - r.left); }
SInt16 Height(const Rect& r) { return static_cast<SInt16>(r.bottom - r.top); }

}  // namespace

// The window's side of its native window: host callbacks come in here, each
// a handler of its own (an error it throws is shown and goes no further).
class LWindow::NativeLink final : public PP::HostWindowClient {
public:
    explicit NativeLink(LWindow& window) : mWindow(window) {}
    void DrawContent(PP::PortDevice& device, const QDRegion& area) override {
        PP::RunContained([&] { mWindow.DrawInto(device, area); });
    }
    // The empty EventRecord is never read, so a host close request takes the same close-box check
    // and AttemptClose path as a click in the go-away box.
    void CloseRequested() override {
        PP::StDispatchScope scope;
        PP::RunContained([this] { mWindow.ClickInGoAway(EventRecord{}); });
    }
    void BoundsChangedByUser(const Rect& bounds) override {
        PP::StDispatchScope scope;
        PP::RunContained([&] { AdaptToBounds(bounds); });
    }
    void FocusChanged(bool focused) override {
        PP::StDispatchScope scope;
        PP::RunContained([&] {
            // Selects only when no modal window is up and the window is not already active, so
            // focus from the host does not reorder layers behind a modal.
            if (focused && UDesktop::FetchTopModal() == nullptr && !mWindow.IsActive()) mWindow.Select();
        });
    }
    bool DropReceived(const std::vector<DropItem>& items, Point where) override {
        PP::StDispatchScope scope;
        bool accepted = false;
        // accepted stays false when the handler throws.
        PP::RunContained([&] { accepted = mWindow.ReceiveExternalDrop(items, where); });
        return accepted;
    }

private:
    // Unlike DoSetBounds, this neither clamps to mMinMaxSize nor calls back into the host window.
    // Only the origin is copied first so the size test still compares against the old size; a pure
    // move resizes no panes.
    void AdaptToBounds(const Rect& bounds) {
        mWindow.mGlobalBounds.left = bounds.left;  // keep the native bounds; only adapt the panes
        mWindow.mGlobalBounds.top = bounds.top;
        if (Width(bounds) != Width(mWindow.mGlobalBounds) || Height(bounds) != Height(mWindow.mGlobalBounds)) {
            mWindow.mGlobalBounds = bounds;
            // The view's own ResizeFrameTo is called by qualification. The image is then matched
            // to the frame without a second refresh.
            mWindow.LView::ResizeFrameTo(Width(bounds), Height(bounds), true);
            mWindow.ResizeImageTo(Width(bounds), Height(bounds), false);
        }
        mWindow.mGlobalBounds = bounds;
    }

    LWindow& mWindow;
};

LWindow::LWindow(const SWindowInfo& info, LCommander* super) : LView(), LCommander(super) { InitWindow(info); }

// WindowOf throws err_NilPointer unless the stream carries a window layout.
LWindow::LWindow(LStream* stream) : LView(), LCommander(GetDefaultCommander()) {
    const SLayout& layout = LLayoutStream::WindowOf(stream);
    InitWindow(InfoFromLayout(layout));
}

// mLink must exist before MakeNativeWindow, which hands *mLink to the host as the window's client.
void LWindow::InitWindow(const SWindowInfo& info) {
    mKind = info.kind;
    mHasCloseBox = info.hasCloseBox;
    mResizable = info.resizable;
    mTitle = info.title;
    mGlobalBounds = info.bounds;
    mPaneID = info.paneID;
    mUserCon = info.userCon;
    mFrameSize = SDimension16{Width(info.bounds), Height(info.bounds)};
    mImageSize = SDimension32{mFrameSize.width, mFrameSize.height};
    mStandardSize = mFrameSize;
    // A zero limit means the bounds' size, and a resizable window with no maximum gets 32767. For
    // example, 300 x 200 bounds that are resizable with no limits give a minimum of 300 x 200 and
    // a maximum of 32767 x 32767; the same bounds when not resizable are fixed at 300 x 200.
    const SInt16 minW = info.minSize.h ? info.minSize.h : mFrameSize.width;
    const SInt16 minH = info.minSize.v ? info.minSize.v : mFrameSize.height;
    SInt16 maxW = info.maxSize.h ? info.maxSize.h : mFrameSize.width;
    SInt16 maxH = info.maxSize.v ? info.maxSize.v : mFrameSize.height;
    if (mResizable && info.maxSize.h == 0) maxW = 32767;
    if (mResizable && info.maxSize.v == 0) maxH = 32767;
    // Stored as {top = min height, left = min width, bottom = max height, right = max width}.
    mMinMaxSize = Rect{minH, minW, maxH, maxW};
    // Every window starts hidden and inactive; Show and Select change that.
    mVisible = triState_Off;
    mActive = triState_Off;
    mLink = std::make_unique<NativeLink>(*this);
    UDesktop::AddWindow(this);
    MakeNativeWindow(info);
}

void LWindow::MakeNativeWindow(const SWindowInfo& info) {
    PP::WindowSpec spec;
    spec.kind = info.kind;
    spec.bounds = info.bounds;
    spec.title = info.title;
    spec.hasCloseBox = info.hasCloseBox;
    spec.resizable = info.resizable;
    // Only a Document window with menuBar set gets a menu bar.
    spec.hasMenuBar = info.kind == PP::WindowKind::Document && info.menuBar;
    // Point is {v, h}, so height goes in v and width in h.
    spec.minSize = Point{mMinMaxSize.top, mMinMaxSize.left};
    spec.maxSize = Point{mMinMaxSize.bottom, mMinMaxSize.right};
    mHostWindow = PP::GetHost().NewWindow(*mLink, spec);
}

LWindow::~LWindow() {
    // Setting mClosing first makes Activate return early during teardown.
    mClosing = true;
    ResignDuty();
    // The last-clicked pane is cleared if it lies in this window, so it does not outlive its
    // window.
    if (LPane::GetLastPaneClicked() && LPane::GetLastPaneClicked()->GetContainerWindow() == this)
        LPane::SetLastPaneClicked(nullptr);
    mVisible = triState_Off;
    mActive = triState_Off;
    UDesktop::RemoveWindow(this);
    // Panes go before the native window and while this object is still a window.
    DeleteAllSubPanes();
    mHostWindow.reset();
}

// A linear search of UDesktop's windows by link pointer; it returns null for null or for a client
// that belongs to no window.
LWindow* LWindow::FetchWindowObject(const PP::HostWindowClient* native) {
    if (native == nullptr) return nullptr;
    for (LWindow* w : UDesktop::Windows())
        if (w->mLink.get() == native) return w;
    return nullptr;
}

LWindow* LWindow::CreateWindow(ResIDT layoutID, LCommander* super) {
    return UReanimator::CreateWindow(layoutID, super);
}

void LWindow::FinishCreateSelf() {}

// --- Showing and activation ---

void LWindow::Show() {
    // Does nothing when already shown. The pane tree is shown before the native window and the
    // desk layers.
    if (mVisible == triState_On) return;
    LView::Show();
    if (mHostWindow) mHostWindow->Show();
    UDesktop::ShowDeskWindow(this);
}

void LWindow::Hide() {
    if (mVisible != triState_On) return;
    LView::Hide();
    if (mHostWindow) mHostWindow->Hide();
    UDesktop::HideDeskWindow(this);
}

void LWindow::Select() { UDesktop::SelectDeskWindow(this); }

void LWindow::Activate() {
    // Skipped when the window is already active, hidden or closing. RestoreTarget runs after the
    // activation so the target lands in an active window.
    if (mActive == triState_On || !IsVisible() || mClosing) return;
    LView::Activate();
    ActivateWindowSelf();
    RestoreTarget();
}

void LWindow::Deactivate() { LView::Deactivate(); }

// --- Title ---

StringPtr LWindow::GetDescriptor(Str255 outText) const {
    // A Pascal string cut to 255 bytes: a 300-byte title gives a length byte of 255 and its first
    // 255 bytes.
    const std::size_t n = std::min<std::size_t>(mTitle.size(), 255);
    outText[0] = static_cast<unsigned char>(n);
    std::memcpy(outText + 1, mTitle.data(), n);
    return outText;
}

void LWindow::SetDescriptor(ConstStr255Param text) {
    // The length comes from the leading byte text[0].
    mTitle.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    if (mHostWindow) mHostWindow->SetTitle(mTitle);
}

// --- Bounds ---

void LWindow::GetGlobalBounds(Rect& bounds) const { bounds = mGlobalBounds; }

void LWindow::DoSetBounds(const Rect& requested) {
    Rect bounds = requested;
    // Only the size is clamped; the top-left stays as requested. With minimum 300 x 200, a
    // requested width of 100 becomes 300 and right becomes left + 300.
    const SInt16 width = std::clamp<SInt16>(Width(bounds), mMinMaxSize.left, mMinMaxSize.right);
    const SInt16 height = std::clamp<SInt16>(Height(bounds), mMinMaxSize.top, mMinMaxSize.bottom);
    bounds.right = static_cast<SInt16>(bounds.left + width);
    bounds.bottom = static_cast<SInt16>(bounds.top + height);
    mGlobalBounds = bounds;
    // The host gets the clamped bounds. Panes resize only when the size changed, so moves skip
    // them.
    if (mHostWindow) mHostWindow->SetBounds(bounds);
    if (width != mFrameSize.width || height != mFrameSize.height) {
        LView::ResizeFrameTo(width, height, true);
        ResizeImageTo(width, height, false);
    }
}

void LWindow::MoveWindowTo(SInt16 left, SInt16 top) {
    // Keeps the current frame size and changes only the origin.
    DoSetBounds(Rect{top, left, static_cast<SInt16>(top + mFrameSize.height),
                     static_cast<SInt16>(left + mFrameSize.width)});
}

void LWindow::MoveWindowBy(SInt16 dh, SInt16 dv) {
    MoveWindowTo(static_cast<SInt16>(mGlobalBounds.left + dh), static_cast<SInt16>(mGlobalBounds.top + dv));
}

void LWindow::ResizeWindowTo(SInt16 width, SInt16 height) {
    // Keeps the current top-left and changes only the size.
    DoSetBounds(Rect{mGlobalBounds.top, mGlobalBounds.left, static_cast<SInt16>(mGlobalBounds.top + height),
                     static_cast<SInt16>(mGlobalBounds.left + width)});
}

void LWindow::ResizeWindowBy(SInt16 dw, SInt16 dh) {
    ResizeWindowTo(static_cast<SInt16>(mFrameSize.width + dw), static_cast<SInt16>(mFrameSize.height + dh));
}

void LWindow::SetMinMaxSize(const Rect& sizes) {
    // New limits do not resize the current bounds to fit them.
    mMinMaxSize = sizes;
    if (mHostWindow)
        mHostWindow->SetSizeLimits(Point{sizes.top, sizes.left}, Point{sizes.bottom, sizes.right});
}

// --- Closing ---

void LWindow::AttemptClose() {
    LCommander* super = GetSuperCommander();
    // With no supercommander the window closes without asking.
    if (super == nullptr || super->AllowSubRemoval(this)) DoClose();
}

void LWindow::DoClose() {
    // mClosing makes repeated requests a no-op. Deletion is deferred through DeleteWhenSafe rather
    // than done here.
    if (mClosing) return;
    mClosing = true;
    Hide();
    PP::DeleteWhenSafe(this);
}

void LWindow::ClickInGoAway(const EventRecord&) {
    if (mHasCloseBox && !mClosing) AttemptClose();
}

// --- Clicks ---

void LWindow::HandleClick(const EventRecord& event, SInt16 part) {
    // Parts other than the go-away box and content are ignored.
    if (part == inGoAway)
        ClickInGoAway(event);
    else if (part == inContent)
        ClickInContent(event);
}

void LWindow::ClickInContent(const EventRecord& event) {
    // The click that brings a regular window to the front only selects it.
    if (IsRegular() && !IsActive()) {
        Select();
        return;
    }
    if (IsFloating()) UDesktop::SelectDeskWindow(this);
    SMouseDownEvent mouse;
    mouse.macEvent = event;
    mouse.wherePort = GlobalToPort(event.where);
    // At the window level, port and local coordinates are the same.
    mouse.whereLocal = mouse.wherePort;
    Click(mouse);
}

void LWindow::Click(SMouseDownEvent& event) {
    LPane* hit = FindSubPaneHitBy(event.wherePort.h, event.wherePort.v);
    // A click that hits no subpane is dropped.
    if (hit) hit->Click(event);
}

// --- Commands ---

bool LWindow::ObeyCommand(CommandT command, void* param) {
    // Close is reported as handled even without a close box, in which case nothing happens.
    if (command == cmd_Close) {
        if (mHasCloseBox) AttemptClose();
        return true;
    }
    return LCommander::ObeyCommand(command, param);
}

void LWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                Str255 outName) {
    if (command == cmd_Close) {
        // Only outEnabled is set for Close; the mark and name outputs are left as passed.
        outEnabled = mHasCloseBox;
        return;
    }
    LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

// --- Drawing ---

void LWindow::InvalPortRect(const Rect& rect) {
    // Invalidations are dropped while the window is hidden or has no native window.
    if (mHostWindow && IsVisible()) mHostWindow->Invalidate(rect);
}

void LWindow::InvalPortRgn(const QDRegion& region) {
    // Each rectangle of the region is invalidated on its own.
    for (const Rect& r : region.Rects()) InvalPortRect(r);
}

void LWindow::UpdatePort() {
    if (mHostWindow && IsVisible()) mHostWindow->UpdateNow();
}

void LWindow::Refresh() {
    InvalPortRect(Rect{0, 0, mFrameSize.height, mFrameSize.width});
}

void LWindow::Draw(RgnHandle updateRgn) { LView::Draw(updateRgn); }

void LWindow::DrawSelf() {
    Rect frame{0, 0, mFrameSize.height, mFrameSize.width};
    RGBBackColor(&mBackColor);
    EraseRect(&frame);
}

// The previous device and draw area are saved and put back, so a nested call restores the outer
// pass. The drawing state is reset for each pass, and GetDrawArea is non-null only during the
// call.
void LWindow::DrawInto(PP::PortDevice& device, const QDRegion& area) {
    StPortSaver savePort;
    PP::PortDevice* const savedDevice = mPort.device;
    const QDRegion* const savedArea = mDrawArea;
    mPort.device = &device;
    mPort.state = DrawState{};
    mDrawArea = &area;
    SetPort(&mPort);
    // Draw receives a copy of the area, so the caller's region is not changed.
    QDRegion update = area;
    Draw(&update);
    mPort.device = savedDevice;
    mDrawArea = savedArea;
}

Point LWindow::GlobalToPort(Point global) const {
    // Point is {v, h}: a global point h 120, v 80 in bounds with left 50, top 50 maps to port h
    // 70, v 30.
    return Point{static_cast<SInt16>(global.v - mGlobalBounds.top), static_cast<SInt16>(global.h - mGlobalBounds.left)};
}

Point LWindow::PortToGlobal(Point port) const {
    return Point{static_cast<SInt16>(port.v + mGlobalBounds.top), static_cast<SInt16>(port.h + mGlobalBounds.left)};
}

bool LWindow::ReceiveExternalDrop(const std::vector<PP::HostWindowClient::DropItem>& items, Point portWhere) {
    return LDragAndDrop::DeliverExternalDrop(this, items, portWhere);
}
