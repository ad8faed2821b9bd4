#include <cstdint>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UDeferred.h"
#include "platform/vstgui/VSTGUI.h"

namespace {

SWindowInfo FrameWindowInfo(const CRect& size) {
    SWindowInfo info;
    // Floating: no menu bar, and every click goes to the controls (a regular
    // window's first click would only bring it to the front).
    info.kind = PP::WindowKind::Floating;
    info.bounds = Rect{size.top, size.left, size.bottom, size.right};
    info.title = "Editor";
    info.hasCloseBox = false;
    return info;
}

std::uintptr_t NativeIDOf(void* systemWindow) { return reinterpret_cast<std::uintptr_t>(systemWindow); }

// Where the host's parent window lies on the screen; false when the current
// host cannot embed there, after installing the plug-in's display host when
// one can be had.
bool ParentOrigin(void* systemWindow, Point& global) {
    if (systemWindow == nullptr) return false;
    if (PP::GetHost().SystemWindowOrigin(NativeIDOf(systemWindow), global)) return true;
    return PP::InstallDisplayHost() && PP::GetHost().SystemWindowOrigin(NativeIDOf(systemWindow), global);
}

}  // namespace

CFramePlacement CFrame::Place(const CRect& size, void* systemWindow) {
    CFramePlacement placement;
    placement.info = FrameWindowInfo(size);
    Point origin{};
    placement.embed = ParentOrigin(systemWindow, origin);
    // Placed where the parent lies on the screen, so that the framework's
    // global coordinates of clicks match the embedded window's.
    if (placement.embed) OffsetRect(&placement.info.bounds, origin.h, origin.v);
    return placement;
}

CFrame::CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor)
    : CFrame(Place(size, systemWindow), systemWindow, editor) {}

CFrame::CFrame(const CFramePlacement& placement, void* systemWindow, AEffGUIEditor* editor)
    : LWindow(placement.info, nullptr), mEditor(editor) {
    FinishCreate();
    // Made inside the host's window before it is ever shown: a window manager
    // never takes it for a window of its own.
    PP::HostWindow* native = GetHostWindow();
    mEmbedded = placement.embed && native != nullptr && native->EmbedIn(NativeIDOf(systemWindow));
    Show();
}

void CFrame::followParent() {
    if (PP::HostWindow* native = mEmbedded ? GetHostWindow() : nullptr) native->FollowEmbeddingParent();
}

CFrame::~CFrame() {
    if (PP::HostWindow* native = mEmbedded ? GetHostWindow() : nullptr) native->LeaveEmbeddingParent();
    if (mBackground) mBackground->forget();
}

bool CFrame::isOnScreen() const {
    const PP::HostWindow* native = GetHostWindow();
    return native != nullptr && native->IsOnScreen();
}

unsigned long CFrame::getNativeWindow() const {
    const PP::HostWindow* native = GetHostWindow();
    return native != nullptr ? native->NativeID() : 0;
}

void CFrame::setBackground(CBitmap* background) {
    if (background) background->remember();
    if (mBackground) mBackground->forget();
    mBackground = background;
    Refresh();
}

void CFrame::addView(CView* view) { view->PutInside(this); }

void CFrame::DrawSelf() {
    if (mBackground && mBackground->isLoaded()) {
        mBackground->draw(CRect(0, 0, mBackground->getWidth(), mBackground->getHeight()));
    } else {
        LWindow::DrawSelf();
    }
}

void PumpGuiHost() {
    PP::GetHost().ProcessEvents(0);
    DispatchGuiEvents();
}

void DispatchGuiEvents() {
    LEventDispatcher::DispatchQueuedEvents();
    PP::RunDeferredWork();
}
