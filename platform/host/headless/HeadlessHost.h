// The test host: no display. Native windows are records; drawing is logged;
// modal services answer from scripts; input is posted as events and
// dispatched through the framework's dispatcher, as the real host's input is.
//
// A HeadlessHost installs itself when made (SetHost) and restores the
// previous host when destroyed. Typical use:
//
//   PP::HeadlessHost host;
//   LWindow* w = LWindow::CreateWindow(2000, &app);
//   w->Show();
//   host.Click(w, Point{.v = 20, .h = 30});
//   host.Key('a');
//   host.ScriptAlertAnswer(2);           // the next alert answers item 2
//   host.DrawPending();                  // a redraw pass of every window
//   EXPECT_TRUE(host.TextWasDrawn("OK"));
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/powerplant/Host.h"

class LWindow;

namespace PP {

struct DrawRecord {
    enum class Kind { Clip, Line, Shape, Text, Image, Flush };
    Kind kind = Kind::Shape;
    std::string window;  // the window's title when drawn
    ShapeKind shape = ShapeKind::Rect;
    ShapeVerb verb = ShapeVerb::Frame;
    Rect rect{};         // shapes, images, the clip's bounds
    Point from, to;      // lines; text: from = baseline start
    Point roundness;
    std::string text;
    ResType imageType = 0;
    ResID imageID = 0;
    DrawState state;
};

class HeadlessHost final : public Host {
public:
    HeadlessHost();
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // --- Fake desktop and pointer ---
    void SetScreens(std::vector<Rect> screens) { mScreens = std::move(screens); }
    void SetMouseButton(bool down) { mButtonDown = down; }
    void SetMouseLocation(Point global) { mMouse = global; }
    void SetModifiers(UInt16 modifiers) { mModifiers = modifiers; }

    // --- Scripted answers, used in order; when none is left: alerts answer
    // their default item, choosers and dialogs are cancelled, popups choose nothing.
    void ScriptAlertAnswer(SInt16 item) { mAlertAnswers.push_back(item); }
    void ScriptChooseFile(const FSSpec& spec) { mFileAnswers.push_back(spec); }
    void ScriptChooseFolder(const FSSpec& spec) { mFolderAnswers.push_back(spec); }
    void ScriptSaveAs(const FSSpec& spec, bool replacing = false) { mSaveAnswers.push_back({spec, replacing}); }
    void ScriptOneString(const std::string& text) { mStringAnswers.push_back(text); }
    void ScriptCancel() { mCancelNext = true; }  // the next chooser or dialog is cancelled
    void ScriptPopupChoice(SInt16 item) { mPopupAnswers.push_back(item); }
    void ScriptPrintJob(bool accept) { mPrintAccept = accept; }

    // What the modal services were asked.
    const std::vector<AlertRequest>& Alerts() const { return mAlerts; }
    const std::vector<ChooseFileRequest>& FileRequests() const { return mFileRequests; }
    const std::vector<SaveFileRequest>& SaveRequests() const { return mSaveRequests; }
    const std::vector<OneStringRequest>& OneStringRequests() const { return mStringRequests; }
    // The prompts of the folder choosers asked for.
    const std::vector<std::string>& FolderRequests() const { return mFolderRequests; }
    const std::vector<MenuSpec>& PopupRequests() const { return mPopupRequests; }
    const std::vector<SInt16>& Beeps() const { return mBeeps; }
    void ClearRecords();

    // --- Input: posted and dispatched at once ---
    void MouseDown(LWindow* window, Point portWhere, UInt16 modifiers = 0);
    void MouseUp(LWindow* window, Point portWhere, UInt16 modifiers = 0);
    void MouseDrag(LWindow* window, Point portWhere);
    void Click(LWindow* window, Point portWhere, UInt16 modifiers = 0);  // down and up
    // The mouse wheel turned with the pointer at a port point (notches: right and down positive).
    void Wheel(LWindow* window, Point portWhere, SInt8 notchesAcross, SInt8 notchesDown);
    // A key: kind keyDown, autoKey or keyUp; cmdKey in modifiers stands for Ctrl.
    void Key(char charCode, UInt16 modifiers = 0, UInt16 kind = keyDown);
    void TypeText(const std::string& text);
    // Files dropped on a window at a port point, as a file manager drops them.
    bool DropFiles(LWindow* window, Point portWhere, const std::vector<std::string>& posixPaths);
    bool Drop(LWindow* window, Point portWhere, const std::vector<HostWindowClient::DropItem>& items);
    void CloseBox(LWindow* window);  // the user clicks the close box
    void UserResize(LWindow* window, const Rect& globalBounds);
    // Input for modal loops: handed out one event per ProcessEvents call.
    void ScriptEvent(const EventRecord& event) { mScriptedEvents.push_back(event); }
    void ScriptKey(char charCode, UInt16 modifiers = 0, UInt16 kind = keyDown);
    void ScriptClick(LWindow* window, Point portWhere);  // a down and an up
    std::size_t PendingScriptedEvents() const { return mScriptedEvents.size(); }
    // An idle pass of the event loop: a null event (idlers), then repeaters
    // and what handlers left to delete.
    void RunIdle();

    // --- Menus ---
    std::vector<MenuSpec> OpenMenus();  // as the bar shows them (asks the status first)
    void ChooseMenuItem(SInt16 menuID, SInt16 item);

    // --- Drawing ---
    void DrawPending();  // draws every visible window's invalid area
    bool HasPendingDrawing(LWindow* window) const;
    const std::vector<DrawRecord>& DrawLog() const { return mLog; }
    void ClearDrawLog() { mLog.clear(); }
    bool TextWasDrawn(const std::string& text) const;
    std::size_t CountDrawn(DrawRecord::Kind kind) const;

    // --- Native windows ---
    std::size_t NativeWindowCount() const { return mWindows.size(); }
    std::size_t VisibleNativeWindowCount() const;
    std::vector<std::string> FrontToBackTitles() const;  // visible windows, as brought to front last
    void RunTimers();

    // --- Host ---
    std::unique_ptr<HostWindow> NewWindow(HostWindowClient& client, const WindowSpec& spec) override;
    void ProcessEvents(double maxWaitSeconds) override;
    void WakeUp() override {}
    UInt32 AddTimer(double intervalSeconds, std::function<void()> callback) override;
    void RemoveTimer(UInt32 timerID) override;
    bool MouseButtonDown() override { return mButtonDown; }
    Point MouseLocation() override { return mMouse; }
    UInt16 Modifiers() override { return mModifiers; }
    std::vector<Rect> Screens() override { return mScreens; }
    SInt16 TextWidth(std::string_view utf8, const TextStyle& style) override;
    FontInfo GetFontInfo(const TextStyle& style) override;
    void SetCursor(CursorKind cursor) override { mCursor = cursor; }
    void Beep(SInt16 duration) override { mBeeps.push_back(duration); }
    // No display: the custom error window reports through Alert (recorded,
    // answered from the script) instead of waiting for input.
    bool HasDisplay() const override { return false; }
    void SetMenuClient(MenuClient* client) override { mMenuClient = client; }
    void MenusChanged() override { ++mMenuChanges; }
    SInt16 PopupMenu(const MenuSpec& menu, SInt16 currentItem, Point where) override;
    SInt16 Alert(const AlertRequest& request) override;
    bool ChooseFile(const ChooseFileRequest& request, FSSpec* chosen) override;
    bool ChooseFolder(const std::string& prompt, FSSpec* chosen) override;
    bool SaveFileAs(const SaveFileRequest& request, FSSpec* chosen, bool* replacing) override;
    bool AskOneString(const OneStringRequest& request, std::string& ioText) override;
    void PutClipboardText(const std::string& utf8) override { mClipboard = utf8; }
    bool GetClipboardText(std::string* utf8) override;
    bool PageSetup() override { return mPrintAccept; }
    std::unique_ptr<PrintJob> StartPrintJob(const PrintRequest& request) override;

    CursorKind GetCursor() const { return mCursor; }
    int MenuChangeCount() const { return mMenuChanges; }
    const std::string& ClipboardText() const { return mClipboard; }
    // Pages printed so far (each page's drawing goes to the log too).
    int PrintedPages() const { return mPrintedPages; }
    // What the last print job was asked to print.
    const PrintRequest& LastPrintRequest() const { return mLastPrintRequest; }

    class FakeWindow;
    class RecordingDevice;

private:
    friend class FakeWindow;
    friend class RecordingDevice;
    friend class FakePrintJob;
    bool TakeCancel();
    void Post(const EventRecord& event);
    EventRecord MouseEvent(UInt16 what, LWindow* window, Point portWhere, UInt16 modifiers);
    FakeWindow* FakeOf(LWindow* window) const;

    Host* mPrevious = nullptr;
    std::vector<Rect> mScreens;
    bool mButtonDown = false;
    Point mMouse;
    UInt16 mModifiers = 0;
    std::deque<SInt16> mAlertAnswers;
    std::deque<FSSpec> mFileAnswers;
    std::deque<FSSpec> mFolderAnswers;
    std::deque<std::pair<FSSpec, bool>> mSaveAnswers;
    std::deque<std::string> mStringAnswers;
    std::deque<SInt16> mPopupAnswers;
    std::deque<EventRecord> mScriptedEvents;
    bool mCancelNext = false;
    bool mPrintAccept = true;
    std::vector<AlertRequest> mAlerts;
    std::vector<ChooseFileRequest> mFileRequests;
    std::vector<SaveFileRequest> mSaveRequests;
    std::vector<OneStringRequest> mStringRequests;
    std::vector<std::string> mFolderRequests;
    std::vector<MenuSpec> mPopupRequests;
    std::vector<SInt16> mBeeps;
    std::vector<DrawRecord> mLog;
    std::vector<FakeWindow*> mWindows;  // in the order they were brought to front (last = front)
    struct Timer {
        UInt32 id;
        std::function<void()> callback;
    };
    std::vector<Timer> mTimers;
    UInt32 mNextTimer = 1;
    MenuClient* mMenuClient = nullptr;
    int mMenuChanges = 0;
    CursorKind mCursor = CursorKind::Arrow;
    std::string mClipboard;
    int mPrintedPages = 0;
    PrintRequest mLastPrintRequest;
};

}  // namespace PP
