// The FLTK host's shared state, used by its windows and dialogs.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/powerplant/Host.h"

class Fl_Window;

namespace fltkhost {

class FltkWindow;

class FltkHost final : public PP::Host {
public:
    FltkHost();
    ~FltkHost() override;

    std::unique_ptr<PP::HostWindow> NewWindow(PP::HostWindowClient& client, const PP::WindowSpec& spec) override;
    void ProcessEvents(double maxWaitSeconds) override;
    void WakeUp() override;
    UInt32 AddTimer(double intervalSeconds, std::function<void()> callback) override;
    void RemoveTimer(UInt32 timerID) override;
    bool MouseButtonDown() override;
    Point MouseLocation() override;
    UInt16 Modifiers() override;
    std::vector<Rect> Screens() override;
    SInt16 TextWidth(std::string_view utf8, const TextStyle& style) override;
    FontInfo GetFontInfo(const TextStyle& style) override;
    void SetCursor(PP::CursorKind cursor) override;
    void Beep(SInt16 duration) override;
    void SetMenuClient(PP::MenuClient* client) override;
    void MenusChanged() override;
    SInt16 PopupMenu(const PP::MenuSpec& menu, SInt16 currentItem, Point where) override;
    SInt16 Alert(const PP::AlertRequest& request) override;
    bool ChooseFile(const PP::ChooseFileRequest& request, FSSpec* chosen) override;
    bool ChooseFolder(const std::string& prompt, FSSpec* chosen) override;
    bool SaveFileAs(const PP::SaveFileRequest& request, FSSpec* chosen, bool* replacing) override;
    bool AskOneString(const PP::OneStringRequest& request, std::string& ioText) override;
    void PutClipboardText(const std::string& utf8) override;
    bool GetClipboardText(std::string* utf8) override;
    bool PageSetup() override;
    std::unique_ptr<PP::PrintJob> StartPrintJob(const PP::PrintRequest& request) override;
    bool SystemWindowOrigin(std::uintptr_t systemWindow, Point& global) override;  // FltkEmbed.cpp

    // --- For the host's windows ---
    PP::MenuClient* MenuClient() const { return mMenuClient; }
    void WindowOpened(FltkWindow* window) { mWindows.insert(window); }
    void WindowClosed(FltkWindow* window) { mWindows.erase(window); }
    // Whether the key press being handled repeats a key that was already
    // down (auto-key) rather than a new press (key-down).
    bool LastKeyPressRepeated() const { return mLastPressRepeated; }
    // Keeps the host's layers after `raised` came to the front: our visible
    // floating windows, then our modal ones, are raised over it again, each
    // layer in its own stacking order. (A window manager keeps them itself;
    // on a bare X server nobody else does.)
    void RaiseLayersAbove(const FltkWindow* raised);
    // Repaints what the X server has exposed of our windows (uncovered or
    // newly mapped) without running the event loop, for a window drawn at
    // once during long work; input stays queued for the loop.
    void RepaintExposed();
    // Gives a window the keyboard focus as soon as the X server shows it
    // (mapped with every ancestor, which only then can take the focus): a
    // window manager may leave a new window without it, and on a bare X
    // server nobody gives it.
    static void FocusWhenShown(Fl_Window& window);

private:
    struct Timer {
        double interval;
        std::function<void()> callback;
    };
    static void TimerFired(void* data);
    static int WatchEvents(void* xevent, void* host);
    FltkWindow* WindowOf(unsigned long xid) const;  // ours with that X window, or null
    void GiveKeysAHome(unsigned long xid);           // a key came to that X window
    void FocusIfShown(unsigned long xid);            // a window waiting for the focus may be shown now

    PP::MenuClient* mMenuClient = nullptr;
    std::set<FltkWindow*> mWindows;
    std::set<unsigned> mKeysDown;  // X key codes pressed and not yet released
    std::set<unsigned long> mFocusWhenShown;  // X windows to focus once shown
    bool mLastPressRepeated = false;
    UInt32 mNextTimerID = 1;
    std::map<UInt32, Timer> mTimers;
    PP::CursorKind mCursor = PP::CursorKind::Arrow;
};

}  // namespace fltkhost
