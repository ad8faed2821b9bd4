/*
 * Runs the framework with no display. FakeWindow keeps bounds, visibility and an invalid region,
 * and lists itself in mWindows from back to front. RecordingDevice appends each drawing primitive
 * to mLog, tagged with a title. Modal services record each request and answer from scripted
 * deques. Input methods build EventRecords, post them, and dispatch the whole queue and deferred
 * work before returning. ProcessEvents runs every timer and hands out at most one scripted event
 * per call.
 */
#include "platform/host/headless/HeadlessHost.h"

#include <algorithm>

#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LDragAndDrop.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDeferred.h"

namespace PP {

// Logs every primitive, tagged with the window's title.
class HeadlessHost::RecordingDevice final : public PortDevice {
public:
    // The title is copied when the device is made, so a SetTitle during a drawing pass does not
    // change the tag of that pass's records.
    RecordingDevice(HeadlessHost& host, std::string window) : mHost(host), mWindow(std::move(window)) {}
    void SetClip(const QDRegion& clip) override {
        DrawRecord r = Make(DrawRecord::Kind::Clip);
        // Only the clip region's bounding box is kept, not its shape.
        r.rect = clip.Bounds();
        mHost.mLog.push_back(r);
    }
    void Line(Point a, Point b, const DrawState& state) override {
        DrawRecord r = Make(DrawRecord::Kind::Line, state);
        r.from = a;
        r.to = b;
        mHost.mLog.push_back(r);
    }
    void Shape(ShapeKind kind, ShapeVerb verb, const Rect& rect, Point roundness, const DrawState& state) override {
        DrawRecord r = Make(DrawRecord::Kind::Shape, state);
        r.shape = kind;
        r.verb = verb;
        r.rect = rect;
        r.roundness = roundness;
        mHost.mLog.push_back(r);
    }
    void Text(Point baseline, std::string_view utf8, const DrawState& state) override {
        DrawRecord r = Make(DrawRecord::Kind::Text, state);
        r.from = baseline;
        r.text = std::string(utf8);
        mHost.mLog.push_back(r);
    }
    void Image(const ImageRef& image, const Rect& dest, const DrawState& state) override {
        DrawRecord r = Make(DrawRecord::Kind::Image, state);
        r.imageType = image.type;
        r.imageID = image.id;
        r.rect = dest;
        mHost.mLog.push_back(r);
    }
    // Flush carries a default DrawState, because the device is given none.
    void Flush() override { mHost.mLog.push_back(Make(DrawRecord::Kind::Flush)); }

private:
    DrawRecord Make(DrawRecord::Kind kind, const DrawState& state = {}) const {
        DrawRecord r;
        r.kind = kind;
        r.window = mWindow;
        r.state = state;
        return r;
    }
    HeadlessHost& mHost;
    std::string mWindow;
};

class HeadlessHost::FakeWindow final : public HostWindow {
public:
    // A new window goes to the back of mWindows, which is the front of the stacking order. The
    // destructor takes it out again, so mWindows never keeps a pointer to a destroyed window.
    FakeWindow(HeadlessHost& host, HostWindowClient& client, const WindowSpec& spec)
        : mHost(host), mClient(client), mSpec(spec) {
        mHost.mWindows.push_back(this);
    }
    ~FakeWindow() override {
        auto& list = mHost.mWindows;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    void Show() override { mVisible = true; }
    void Hide() override { mVisible = false; }
    bool IsVisible() const override { return mVisible; }
    void SetTitle(const std::string& title) override { mSpec.title = title; }
    void SetBounds(const Rect& bounds) override { mSpec.bounds = bounds; }
    Rect GetBounds() const override { return mSpec.bounds; }
    void SetSizeLimits(Point minSize, Point maxSize) override {
        mSpec.minSize = minSize;
        mSpec.maxSize = maxSize;
    }
    // Moving this window to the end of mWindows makes it the frontmost.
    void BringToFront() override {
        auto& list = mHost.mWindows;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.push_back(this);
    }
    void TakeFocus() override {}
    void Invalidate(const Rect& area) override {
        // The content rect is in local coordinates. Bounds {40,10,240,310} give {0,0,200,300}, and
        // an area {150,250,400,400} is clipped to {150,250,200,300}. An area wholly outside the
        // content adds nothing.
        Rect content{0, 0, static_cast<SInt16>(mSpec.bounds.bottom - mSpec.bounds.top),
                     static_cast<SInt16>(mSpec.bounds.right - mSpec.bounds.left)};
        Rect clipped;
        if (SectRect(&area, &content, &clipped)) mInvalid.Union(QDRegion(clipped));
    }
    void UpdateNow() override {
        // A hidden window keeps its invalid area until it is shown and drawn.
        if (!mVisible || mInvalid.IsEmpty()) return;
        const QDRegion area = mInvalid;
        // The region is copied and cleared before drawing, so an Invalidate made inside
        // DrawContent is kept for the next pass and is not wiped.
        mInvalid.SetEmpty();
        RecordingDevice device(mHost, mSpec.title);
        mClient.DrawContent(device, area);
    }

    HostWindowClient& Client() { return mClient; }
    const WindowSpec& Spec() const { return mSpec; }
    bool HasInvalid() const { return !mInvalid.IsEmpty(); }

private:
    HeadlessHost& mHost;
    HostWindowClient& mClient;
    WindowSpec mSpec;
    bool mVisible = false;
    QDRegion mInvalid;
};

class FakePrintJob final : public PrintJob {
public:
    // Each page's drawing goes to the host's log under the tag "print". BeginPage hands out the
    // same device for every page, and only EndPage counts a page.
    explicit FakePrintJob(HeadlessHost& host) : mHost(host), mDevice(host, "print") {}
    Rect PageRect() const override { return Rect{0, 0, 792, 612}; }
    PortDevice* BeginPage() override { return &mDevice; }
    void EndPage() override { ++mHost.mPrintedPages; }

private:
    HeadlessHost& mHost;
    HeadlessHost::RecordingDevice mDevice;
};

// There is one screen by default. The current host is saved before this one is installed, so the
// destructor can put it back.
HeadlessHost::HeadlessHost() : mScreens{Rect{0, 0, 768, 1024}} {
    mPrevious = &GetHost();
    SetHost(this);
}

HeadlessHost::~HeadlessHost() {
    // Windows still open keep pointing at us; they are the test's to delete first.
    SetHost(mPrevious == this ? nullptr : mPrevious);
}

void HeadlessHost::ClearRecords() {
    // Only the request records and beeps are cleared. The draw log, page count, menu change count
    // and scripted answers stay.
    mAlerts.clear();
    mFileRequests.clear();
    mSaveRequests.clear();
    mStringRequests.clear();
    mFolderRequests.clear();
    mPopupRequests.clear();
    mBeeps.clear();
}

// --- Input ---

HeadlessHost::FakeWindow* HeadlessHost::FakeOf(LWindow* window) const {
    // Null for a null window, or when its host window is not a FakeWindow.
    return window ? dynamic_cast<FakeWindow*>(window->GetHostWindow()) : nullptr;
}

EventRecord HeadlessHost::MouseEvent(UInt16 what, LWindow* window, Point portWhere, UInt16 modifiers) {
    EventRecord e;
    e.what = what;
    e.when = TickCount();
    // Port points become global points through the window. Without a window, portWhere is used as
    // it is.
    e.where = window ? window->PortToGlobal(portWhere) : portWhere;
    e.modifiers = modifiers;
    // btnState means the button is up, so every kind except mouseDown gets it. MouseDrag clears it
    // again while the button is held.
    if (what != mouseDown) e.modifiers |= btnState;
    if (FakeWindow* fake = FakeOf(window)) e.window = &fake->Client();
    return e;
}

void HeadlessHost::Post(const EventRecord& event) {
    // Only mouse events move the remembered pointer; key events keep the last mouse location.
    if (event.what == mouseDown || event.what == mouseUp || event.what == osEvt) mMouse = event.where;
    PostEvent(event);
    // The queue and deferred work are drained at once, so the effects are in place when the call
    // returns.
    LEventDispatcher::DispatchQueuedEvents();
    PP::RunDeferredWork();
}

void HeadlessHost::MouseDown(LWindow* window, Point portWhere, UInt16 modifiers) {
    // The flag is set before posting, so handlers that ask Button() see the new state. MouseUp
    // clears it the same way.
    mButtonDown = true;
    Post(MouseEvent(mouseDown, window, portWhere, modifiers));
}

void HeadlessHost::MouseUp(LWindow* window, Point portWhere, UInt16 modifiers) {
    mButtonDown = false;
    Post(MouseEvent(mouseUp, window, portWhere, modifiers));
}

void HeadlessHost::MouseDrag(LWindow* window, Point portWhere) {
    EventRecord e = MouseEvent(osEvt, window, portWhere, 0);
    e.message = mouseMovedMessage << 24;
    // While the button is held, btnState is cleared so the move reads as a drag.
    if (mButtonDown) e.modifiers &= static_cast<UInt16>(~btnState);
    Post(e);
}

void HeadlessHost::Wheel(LWindow* window, Point portWhere, SInt8 notchesAcross, SInt8 notchesDown) {
    EventRecord e = MouseEvent(osEvt, window, portWhere, 0);
    // The notches are packed into the message. btnState stays set from MouseEvent, whatever
    // mButtonDown says.
    e.message = MouseWheelMessage(notchesAcross, notchesDown);
    Post(e);
}

void HeadlessHost::Click(LWindow* window, Point portWhere, UInt16 modifiers) {
    // The down is fully dispatched before the up is posted.
    MouseDown(window, portWhere, modifiers);
    MouseUp(window, portWhere, modifiers);
}

namespace {
EventRecord KeyEvent(char charCode, UInt16 modifiers, UInt16 kind) {
    EventRecord e;
    e.what = kind;
    // The cast to UInt8 stops sign extension: char -23 becomes 233, not 0xFFFFFFE9. The key code
    // byte stays zero.
    e.message = static_cast<UInt8>(charCode);
    e.when = TickCount();
    // Key events always report the button up, whatever mButtonDown says.
    e.modifiers = static_cast<UInt16>(modifiers | btnState);
    return e;
}
}  // namespace

void HeadlessHost::Key(char charCode, UInt16 modifiers, UInt16 kind) { Post(KeyEvent(charCode, modifiers, kind)); }

void HeadlessHost::TypeText(const std::string& text) {
    // Each byte becomes its own keyDown, so a multi-byte UTF-8 character turns into several key
    // events.
    for (char c : text) Key(c);
}

void HeadlessHost::RunIdle() {
    EventRecord idle;
    idle.what = nullEvent;
    idle.when = TickCount();
    idle.where = mMouse;
    // The null event goes straight to the dispatcher and does not pass through the queue.
    LEventDispatcher::GetCurrentEventDispatcher()->DispatchEvent(idle);
    LPeriodical::DevoteTimeToRepeaters(idle);
    PP::RunDeferredWork();
}

void HeadlessHost::ScriptKey(char charCode, UInt16 modifiers, UInt16 kind) {
    // Scripted events wait in mScriptedEvents for ProcessEvents, for modal loops that call
    // WaitNextEvent. They are not dispatched now.
    ScriptEvent(KeyEvent(charCode, modifiers, kind));
}

void HeadlessHost::ScriptClick(LWindow* window, Point portWhere) {
    // mButtonDown is left alone here. ProcessEvents updates it as each event is handed out.
    ScriptEvent(MouseEvent(mouseDown, window, portWhere, 0));
    ScriptEvent(MouseEvent(mouseUp, window, portWhere, 0));
}

bool HeadlessHost::Drop(LWindow* window, Point portWhere, const std::vector<HostWindowClient::DropItem>& items) {
    FakeWindow* fake = FakeOf(window);
    if (fake == nullptr) return false;
    // Drops go straight to the client and skip the event queue.
    const bool accepted = fake->Client().DropReceived(items, portWhere);
    PP::RunDeferredWork();
    return accepted;
}

bool HeadlessHost::DropFiles(LWindow* window, Point portWhere, const std::vector<std::string>& posixPaths) {
    std::vector<HostWindowClient::DropItem> items;
    for (const std::string& path : posixPaths) {
        HFSFlavor flavor;
        // A path that cannot be made into an HFS flavor is skipped. If every path fails, Drop is
        // still called with an empty list.
        if (!MakeHFSFlavorForPath(path, &flavor)) continue;
        items.push_back({{{flavorTypeHFS, EncodeHFSFlavor(flavor)}}});
    }
    return Drop(window, portWhere, items);
}

void HeadlessHost::CloseBox(LWindow* window) {
    // Deferred work runs even when the window is not a FakeWindow.
    if (FakeWindow* fake = FakeOf(window)) fake->Client().CloseRequested();
    PP::RunDeferredWork();
}

void HeadlessHost::UserResize(LWindow* window, const Rect& globalBounds) {
    if (FakeWindow* fake = FakeOf(window)) {
        // The bounds are stored before the client is told, so a GetBounds from the client already
        // sees them. No deferred work runs here.
        fake->SetBounds(globalBounds);
        fake->Client().BoundsChangedByUser(globalBounds);
    }
}

// --- Menus ---

std::vector<MenuSpec> HeadlessHost::OpenMenus() {
    return mMenuClient ? mMenuClient->CurrentMenus() : std::vector<MenuSpec>{};
}

void HeadlessHost::ChooseMenuItem(SInt16 menuID, SInt16 item) {
    if (mMenuClient == nullptr) return;
    mMenuClient->CurrentMenus();  // a menu opens before it is chosen from
    mMenuClient->MenuChosen(menuID, item, nullptr);
    PP::RunDeferredWork();
}

// --- Drawing ---

void HeadlessHost::DrawPending() {
    // The list is copied because drawing can create or destroy windows. Each window is checked
    // against the live list first, so destroyed ones are skipped. Windows created during the pass
    // are not drawn in it.
    const auto windows = mWindows;
    for (FakeWindow* w : windows)
        if (std::find(mWindows.begin(), mWindows.end(), w) != mWindows.end()) w->UpdateNow();
}

bool HeadlessHost::HasPendingDrawing(LWindow* window) const {
    FakeWindow* fake = FakeOf(window);
    return fake && fake->HasInvalid();
}

bool HeadlessHost::TextWasDrawn(const std::string& text) const {
    // Only a whole, exact match of a text record counts.
    return std::any_of(mLog.begin(), mLog.end(),
                       [&](const DrawRecord& r) { return r.kind == DrawRecord::Kind::Text && r.text == text; });
}

std::size_t HeadlessHost::CountDrawn(DrawRecord::Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(mLog.begin(), mLog.end(), [&](const DrawRecord& r) { return r.kind == kind; }));
}

std::size_t HeadlessHost::VisibleNativeWindowCount() const {
    return static_cast<std::size_t>(
        std::count_if(mWindows.begin(), mWindows.end(), [](const FakeWindow* w) { return w->IsVisible(); }));
}

std::vector<std::string> HeadlessHost::FrontToBackTitles() const {
    std::vector<std::string> titles;
    // The loop runs in reverse because the last entry is the front window.
    for (auto it = mWindows.rbegin(); it != mWindows.rend(); ++it)
        if ((*it)->IsVisible()) titles.push_back((*it)->Spec().title);
    return titles;
}

// --- Host ---

std::unique_ptr<HostWindow> HeadlessHost::NewWindow(HostWindowClient& client, const WindowSpec& spec) {
    return std::make_unique<FakeWindow>(*this, client, spec);
}

void HeadlessHost::ProcessEvents(double) {
    // The wait time is ignored, and every timer fires on each call whatever its interval.
    RunTimers();
    if (!mScriptedEvents.empty()) {
        const EventRecord e = mScriptedEvents.front();
        mScriptedEvents.pop_front();
        // The button flag follows the event handed out, so Button() and StillDown() agree with it.
        if (e.what == mouseDown) mButtonDown = true;
        if (e.what == mouseUp) mButtonDown = false;
        PostEvent(e);
    }
}

UInt32 HeadlessHost::AddTimer(double, std::function<void()> callback) {
    mTimers.push_back({mNextTimer, std::move(callback)});
    // The interval is ignored. Ids start at 1 and are not reused.
    return mNextTimer++;
}

void HeadlessHost::RemoveTimer(UInt32 timerID) {
    // An unknown id removes nothing.
    mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.id == timerID; }),
                  mTimers.end());
}

void HeadlessHost::RunTimers() {
    // Callbacks can add or remove timers because the loop runs over a copy. A timer removed by an
    // earlier callback still fires in this pass.
    const auto timers = mTimers;
    for (const Timer& t : timers) t.callback();
}

// Fixed metrics: every byte is half the font size wide (at least 1 pixel).
SInt16 HeadlessHost::TextWidth(std::string_view utf8, const TextStyle& style) {
    // Size 12 gives 6 per byte, so "abc" is 18. A size of 1, 0 or below still gives 1 per byte,
    // and the total is capped at 32767.
    const std::size_t perByte = static_cast<std::size_t>(std::max<SInt16>(1, static_cast<SInt16>(style.size / 2)));
    return static_cast<SInt16>(std::min<std::size_t>(utf8.size() * perByte, 32767));
}

FontInfo HeadlessHost::GetFontInfo(const TextStyle& style) {
    // A size of 0 or less uses 12, which gives the four fields 9, 3, 12 and 0 in order.
    const SInt16 size = style.size > 0 ? style.size : 12;
    return FontInfo{static_cast<SInt16>(size * 3 / 4), static_cast<SInt16>(size / 4), size, 0};
}

bool HeadlessHost::TakeCancel() {
    // This is a one-shot flag, used up by the next chooser or dialog.
    const bool cancel = mCancelNext;
    mCancelNext = false;
    return cancel;
}

SInt16 HeadlessHost::PopupMenu(const MenuSpec& menu, SInt16, Point) {
    mPopupRequests.push_back(menu);
    // With no scripted choice left, 0 is returned, meaning nothing was chosen.
    if (mPopupAnswers.empty()) return 0;
    const SInt16 item = mPopupAnswers.front();
    mPopupAnswers.pop_front();
    return item;
}

SInt16 HeadlessHost::Alert(const AlertRequest& request) {
    mAlerts.push_back(request);
    // Alerts ignore ScriptCancel. They answer the request's default item when no answer is left.
    if (mAlertAnswers.empty()) return request.defaultItem;
    const SInt16 item = mAlertAnswers.front();
    mAlertAnswers.pop_front();
    return item;
}

bool HeadlessHost::ChooseFile(const ChooseFileRequest& request, FSSpec* chosen) {
    mFileRequests.push_back(request);
    // The cancel flag is checked first, so it is used up even when no answers are scripted. A
    // scripted answer then stays for the next request.
    if (TakeCancel() || mFileAnswers.empty()) return false;
    *chosen = mFileAnswers.front();
    mFileAnswers.pop_front();
    return true;
}

bool HeadlessHost::ChooseFolder(const std::string& prompt, FSSpec* chosen) {
    mFolderRequests.push_back(prompt);
    if (TakeCancel() || mFolderAnswers.empty()) return false;
    *chosen = mFolderAnswers.front();
    mFolderAnswers.pop_front();
    return true;
}

bool HeadlessHost::SaveFileAs(const SaveFileRequest& request, FSSpec* chosen, bool* replacing) {
    mSaveRequests.push_back(request);
    if (TakeCancel() || mSaveAnswers.empty()) return false;
    *chosen = mSaveAnswers.front().first;
    *replacing = mSaveAnswers.front().second;
    mSaveAnswers.pop_front();
    return true;
}

bool HeadlessHost::AskOneString(const OneStringRequest& request, std::string& ioText) {
    mStringRequests.push_back(request);
    // On cancel ioText is left as it was.
    if (TakeCancel() || mStringAnswers.empty()) return false;
    ioText = mStringAnswers.front();
    mStringAnswers.pop_front();
    return true;
}

bool HeadlessHost::GetClipboardText(std::string* utf8) {
    *utf8 = mClipboard;
    // The text is copied even when empty. An empty clipboard returns false.
    return !mClipboard.empty();
}

std::unique_ptr<PrintJob> HeadlessHost::StartPrintJob(const PrintRequest& request) {
    mLastPrintRequest = request;
    // A refused job still records its request. The caller gets null.
    if (!mPrintAccept) return nullptr;
    return std::make_unique<FakePrintJob>(*this);
}

}  // namespace PP
