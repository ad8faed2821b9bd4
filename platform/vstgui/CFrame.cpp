#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/host/fltk/FltkHost.h"
#include "platform/host/fltk/FltkHostImpl.h"
#include "platform/host/fltk/FltkWindow.h"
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

// The FLTK window behind a framework window, when the FLTK host runs.
Fl_Window* NativeOf(const LWindow& window) {
    auto* native = dynamic_cast<fltkhost::FltkWindow*>(window.GetHostWindow());
    return native ? &native->NativeWindow() : nullptr;
}

// The host's parent window is an X11 window ID; the FLTK host is installed
// for it when a display can be opened.
bool CanEmbed(void* systemWindow) {
    if (systemWindow == nullptr) return false;
    if (dynamic_cast<fltkhost::FltkHost*>(&PP::GetHost()) == nullptr && !fltkhost::InstallFltkHostIfDisplay())
        return false;
    return fl_display != nullptr;
}

Window ParentOf(void* systemWindow) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(systemWindow)); }

}  // namespace

CFramePlacement CFrame::Place(const CRect& size, void* systemWindow) {
    CFramePlacement placement;
    placement.info = FrameWindowInfo(size);
    placement.embed = CanEmbed(systemWindow);
    if (placement.embed) {
        // Placed where the parent lies on the screen, so that the framework's
        // global coordinates of clicks match the embedded window's.
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(fl_display, ParentOf(systemWindow), RootWindow(fl_display, fl_screen), 0, 0, &rootX,
                              &rootY, &child);
        OffsetRect(&placement.info.bounds, static_cast<SInt16>(rootX), static_cast<SInt16>(rootY));
    }
    return placement;
}

CFrame::CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor)
    : CFrame(Place(size, systemWindow), systemWindow, editor) {}

CFrame::CFrame(const CFramePlacement& placement, void* systemWindow, AEffGUIEditor* editor)
    : LWindow(placement.info, nullptr), mEditor(editor) {
    FinishCreate();
    Show();
    if (Fl_Window* native = placement.embed ? NativeOf(*this) : nullptr) {
        XReparentWindow(fl_display, fl_xid(native), ParentOf(systemWindow), 0, 0);
        XMapWindow(fl_display, fl_xid(native));
        XSync(fl_display, False);
        mEmbedded = true;
        mParent = ParentOf(systemWindow);
    }
}

void CFrame::followParent() {
    Fl_Window* native = mEmbedded ? NativeOf(*this) : nullptr;
    if (native == nullptr || !native->shown()) return;
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(fl_display, mParent, RootWindow(fl_display, fl_screen), 0, 0, &rootX, &rootY, &child))
        return;
    if (rootX == native->x() && rootY == native->y()) return;
    // FLTK keeps the window's screen place (and tells the framework); the X
    // window itself stays at the parent's corner.
    native->position(rootX, rootY);
    XMoveWindow(fl_display, fl_xid(native), 0, 0);
    XSync(fl_display, False);
}

CFrame::~CFrame() {
    if (mBackground) mBackground->forget();
}

unsigned long CFrame::getNativeWindow() const {
    Fl_Window* native = NativeOf(*this);
    return native && native->shown() ? fl_xid(native) : 0;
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
