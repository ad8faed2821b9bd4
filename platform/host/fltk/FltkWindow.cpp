#include "platform/host/fltk/FltkWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <algorithm>

#include "platform/carbon/TextUtils.h"
#include "platform/host/fltk/FltkDialogs.h"
#include "platform/host/fltk/FltkDrop.h"
#include "platform/host/fltk/FltkHostImpl.h"
#include "platform/host/fltk/FltkKeys.h"
#include "platform/host/fltk/FltkMenus.h"
#include "platform/host/fltk/FltkPort.h"

namespace fltkhost {

// The FLTK window: draws the framework's content below an optional menu bar
// and turns FLTK events into EventRecords.
class ContentWindow final : public Fl_Double_Window {
public:
    ContentWindow(FltkHost& host, PP::HostWindowClient& client, const PP::WindowSpec& spec)
        : Fl_Double_Window(spec.bounds.left, spec.bounds.top - (spec.hasMenuBar ? kMenuBarHeight : 0),
                           std::max(1, spec.bounds.right - spec.bounds.left),
                           std::max(1, spec.bounds.bottom - spec.bounds.top) + (spec.hasMenuBar ? kMenuBarHeight : 0)),
          mHost(host), mClient(client) {
        box(FL_NO_BOX);
        if (spec.hasMenuBar) mMenuBar = NewMenuBar(host, client, w());
        end();
        const bool modal = spec.kind == PP::WindowKind::Modal;
        copy_label(modal && spec.title.empty() ? ApplicationName().c_str() : spec.title.c_str());
        if (modal) set_modal();
        if (spec.kind == PP::WindowKind::Floating) set_non_modal();
        SetLimits(spec.minSize, spec.maxSize, spec.resizable);
    }

    PP::HostWindowClient& Client() const { return mClient; }
    int MenuHeight() const { return mMenuBar ? kMenuBarHeight : 0; }
    bool Resizable() const { return mResizable; }
    Fl_Widget* MenuBar() const { return mMenuBar; }

    Rect ContentBounds() const {
        return Rect{static_cast<SInt16>(y() + MenuHeight()), static_cast<SInt16>(x()),
                    static_cast<SInt16>(y() + h()), static_cast<SInt16>(x() + w())};
    }

    void SetContentBounds(const Rect& r) {
        mSettingBounds = true;
        const int W = std::max(1, r.right - r.left), H = std::max(1, r.bottom - r.top) + MenuHeight();
        resize(r.left, r.top - MenuHeight(), W, H);
        // FLTK pins the size range of a window the program resizes; the
        // user's range is given back.
        if (!mResizable) size_range(W, H, W, H);
        else SetLimits(mMinSize, mMaxSize, true);
        mSettingBounds = false;
    }

    void SetLimits(Point minSize, Point maxSize, bool resizable) {
        const int mh = MenuHeight();
        if (resizable)
            size_range(std::max<int>(1, minSize.h), std::max<int>(1, minSize.v) + mh, maxSize.h, maxSize.v + mh);
        else
            size_range(w(), h(), w(), h());
        mResizable = resizable;
        mMinSize = minSize;
        mMaxSize = maxSize;
    }

    void InvalidateContent(const Rect& area) {
        mInvalid.Union(QDRegion(area));
        damage(FL_DAMAGE_USER1);
    }

    void draw() override {
        // FLTK asks for everything after showing, resizing or a lost back
        // buffer; otherwise only what the framework invalidated is drawn.
        const bool everything = (damage() & ~(FL_DAMAGE_USER1 | FL_DAMAGE_CHILD)) != 0;
        QDRegion area = everything ? QDRegion(Rect{0, 0, static_cast<SInt16>(h() - MenuHeight()),
                                                   static_cast<SInt16>(w())})
                                   : mInvalid;
        mInvalid.SetEmpty();
        if (!area.IsEmpty()) {
            FltkPort port(0, MenuHeight());
            mClient.DrawContent(port, area);
        }
        if (mMenuBar) {
            if (everything) draw_child(*mMenuBar);
            else update_child(*mMenuBar);
        }
    }

    void resize(int X, int Y, int W, int H) override {
        const bool changed = X != x() || Y != y() || W != w() || H != h();
        Fl_Double_Window::resize(X, Y, W, H);
        if (mMenuBar) mMenuBar->size(W, kMenuBarHeight);
        if (changed && !mSettingBounds && shown()) mClient.BoundsChangedByUser(ContentBounds());
    }

    int handle(int event) override {
        if (mMenuBar && event == FL_PUSH && Fl::event_y() < kMenuBarHeight) return Fl_Double_Window::handle(event);
        switch (event) {
        case FL_PUSH:
            PostMouse(mouseDown);
            return 1;
        case FL_RELEASE:
            // FLTK holds back a move until its queue is empty, so the last
            // move of a quick drag can arrive after the release: the pane
            // that follows the drag sees the release's place first.
            PostMouseMoved(true);
            PostMouse(mouseUp);
            return 1;
        case FL_DRAG:
        case FL_MOVE:
            // Moves with the button down reach the pane that took the press
            // (knobs, sliders, the keyboard); without it they set the cursor.
            PostMouseMoved(event == FL_DRAG);
            return 1;
        case FL_MOUSEWHEEL:
            PostWheel();
            return 1;
        case FL_ENTER:
        case FL_LEAVE:
            return 1;
        case FL_KEYDOWN:
            PostKey(mHost.LastKeyPressRepeated() ? autoKey : keyDown);
            return 1;
        case FL_KEYUP:
            PostKey(keyUp);
            return 1;
        case FL_FOCUS:
        case FL_UNFOCUS:
            // Taken so that keys reach the window; whether the focus makes
            // the window active is the host's to say (FocusGiven).
            return 1;
        case FL_DND_ENTER:
        case FL_DND_DRAG:
        case FL_DND_LEAVE:
            return 1;
        case FL_DND_RELEASE:
            mDropPending = true;
            return 1;
        case FL_PASTE:
            if (mDropPending) {
                mDropPending = false;
                const Point where{static_cast<SInt16>(Fl::event_y() - MenuHeight()),
                                  static_cast<SInt16>(Fl::event_x())};
                mClient.DropReceived(DropItemsFromUriList(Fl::event_text() ? Fl::event_text() : ""), where);
            }
            return 1;
        default:
            return Fl_Double_Window::handle(event);
        }
    }

private:
    EventRecord NewEvent(UInt16 what) const {
        EventRecord e;
        e.what = what;
        e.when = TickCount();
        e.where = Point{static_cast<SInt16>(Fl::event_y_root()), static_cast<SInt16>(Fl::event_x_root())};
        e.modifiers = MacModifiers(Fl::event_state());
        if (what == mouseDown) e.modifiers &= static_cast<UInt16>(~btnState);
        if (what == mouseUp) e.modifiers |= btnState;
        e.window = &mClient;
        return e;
    }

    void PostMouse(UInt16 what) {
        EventRecord e = NewEvent(what);
        // A click outside the content (FLTK hands a modal window the clicks
        // meant for other windows) belongs to no window of ours.
        const int ex = Fl::event_x(), ey = Fl::event_y();
        if (ex < 0 || ey < MenuHeight() || ex >= w() || ey >= h()) e.window = nullptr;
        PP::PostEvent(e);
    }

    // The framework scrolls the view under the pointer by the notches turned;
    // a turn over another window than this modal one goes by its point alone.
    void PostWheel() {
        EventRecord e = NewEvent(osEvt);
        const auto notches = [](int n) { return static_cast<SInt8>(std::clamp(n, -127, 127)); };
        e.message = MouseWheelMessage(notches(Fl::event_dx()), notches(Fl::event_dy()));
        if (!Fl::event_inside(0, 0, w(), h())) e.window = nullptr;
        PP::PostEvent(e);
    }

    void PostMouseMoved(bool buttonDown) {
        EventRecord e = NewEvent(osEvt);
        e.message = static_cast<UInt32>(mouseMovedMessage) << 24;
        if (buttonDown) e.modifiers &= static_cast<UInt16>(~btnState);
        else e.modifiers |= btnState;
        PP::PostEvent(e);
    }

    void PostKey(UInt16 what) {
        const std::string codes = MacCharCodes(Fl::event_key(), Fl::event_text() ? Fl::event_text() : "",
                                               Fl::event_state());
        const UInt32 keyCode = static_cast<UInt32>(Fl::event_key() & 0xFF) << 8;
        // One event per byte of a character; a key-up reports the first.
        for (std::size_t i = 0; i < codes.size(); ++i) {
            EventRecord e = NewEvent(what);
            e.message = static_cast<UInt8>(codes[i]) | keyCode;
            PP::PostEvent(e);
            if (what == keyUp) break;
        }
    }

    FltkHost& mHost;
    PP::HostWindowClient& mClient;
    Fl_Widget* mMenuBar = nullptr;
    QDRegion mInvalid;
    bool mSettingBounds = false;
    bool mResizable = false;
    Point mMinSize{0, 0}, mMaxSize{0, 0};  // the content's size range while resizable
    bool mDropPending = false;
};

FltkWindow::FltkWindow(FltkHost& host, PP::HostWindowClient& client, const PP::WindowSpec& spec)
    : mHost(host), mWindow(std::make_unique<ContentWindow>(host, client, spec)) {
    mWindow->callback([](Fl_Widget*, void* data) { static_cast<FltkWindow*>(data)->CloseRequested(); }, this);
    mHost.WindowOpened(this);
}

void FltkWindow::CloseRequested() {
    // FLTK asks an embedded window to close when the other program destroyed
    // its window and ours with it; FLTK would show a window that stays open
    // again, as a top-level window of its own.
    if (ForgetGoneEmbedding()) return;
    mWindow->Client().CloseRequested();
}

FltkWindow::~FltkWindow() {
    mHost.WindowClosed(this);
    mWindow->hide();
}

Fl_Window& FltkWindow::NativeWindow() { return *mWindow; }

void FltkWindow::Show() {
    mWindow->show();
    mHost.RaiseLayersAbove(this);
    if (mWindow->modal()) FltkHost::FocusWhenShown(*mWindow);
}
void FltkWindow::Hide() { mWindow->hide(); }
bool FltkWindow::IsVisible() const { return mWindow->shown() && mWindow->visible(); }
void FltkWindow::SetTitle(const std::string& title) { mWindow->copy_label(title.c_str()); }
void FltkWindow::SetBounds(const Rect& globalContent) { mWindow->SetContentBounds(globalContent); }
Rect FltkWindow::GetBounds() const { return mWindow->ContentBounds(); }

void FltkWindow::SetSizeLimits(Point minSize, Point maxSize) {
    mWindow->SetLimits(minSize, maxSize, mWindow->Resizable());
}

void FltkWindow::BringToFront() {
    if (!mWindow->shown()) return;
    mWindow->show();  // showing a shown window raises it
    mHost.RaiseLayersAbove(this);
}

void FltkWindow::TakeFocus() {
    if (!mWindow->shown() || !mWindow->visible()) return;
    XSetInputFocus(fl_display, fl_xid(mWindow.get()), RevertToParent, CurrentTime);
    mWindow->take_focus();
}

void FltkWindow::Invalidate(const Rect& area) { mWindow->InvalidateContent(area); }

void FltkWindow::UpdateNow() {
    // Drawing at once means long work is under way without an event loop: the
    // other windows get what the loop would have repainted by now.
    mHost.RepaintExposed();
    if (!mWindow->shown() || mWindow->damage() == 0) return;
    // Drawn into the back buffer and copied to the screen now; a window not
    // mapped yet gets the back buffer copied when it is exposed.
    mWindow->flush();
    mWindow->clear_damage();
    XFlush(fl_display);
}

void FltkWindow::FocusGiven() { mWindow->Client().FocusChanged(true); }

void FltkWindow::MenusChanged() {
    if (mWindow->MenuBar()) RebuildMenuBar(mWindow->MenuBar());
}

}  // namespace fltkhost
