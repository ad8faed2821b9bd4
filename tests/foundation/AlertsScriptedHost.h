// A small host for the alert and window tests: records alerts, windows and
// beeps, and plays a script of input, one step per pass of the event pump.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/Events.h"
#include "platform/powerplant/Host.h"

namespace testhost {

// Records the text the window drew.
class RecordingDevice final : public PP::PortDevice {
public:
    // Every drawing call except Text is a no-op, so the device keeps only the strings drawn, in
    // the order the client drew them.
    void SetClip(const QDRegion&) override {}
    void Line(Point, Point, const DrawState&) override {}
    void Shape(PP::ShapeKind, PP::ShapeVerb, const Rect&, Point, const DrawState&) override {}
    void Text(Point, std::string_view utf8, const DrawState&) override { texts.emplace_back(utf8); }
    void Image(const PP::ImageRef&, const Rect&, const DrawState&) override {}
    std::vector<std::string> texts;
};

// Declared ahead because ScriptedWindow keeps a reference to the host, and its constructor,
// defined after ScriptedHost, adds itself to the host's window list.
class ScriptedHost;

class ScriptedWindow final : public PP::HostWindow {
public:
    ScriptedWindow(ScriptedHost& host, PP::HostWindowClient& client, const PP::WindowSpec& spec);
    ~ScriptedWindow() override;
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    void SetTitle(const std::string& t) override { spec.title = t; }
    void SetBounds(const Rect& r) override { spec.bounds = r; }
    Rect GetBounds() const override { return spec.bounds; }
    void SetSizeLimits(Point minSize, Point maxSize) override {
        spec.minSize = minSize;
        spec.maxSize = maxSize;
    }
    void BringToFront() override {}
    void TakeFocus() override {}
    // Areas only pile up in the invalid region; nothing is drawn until UpdateNow runs.
    void Invalidate(const Rect& area) override { invalid.Union(QDRegion(area)); }
    // Each call counts in updates, even one that finds nothing invalid and returns early; such a
    // call leaves drawnTexts as the last real draw. A real draw uses a fresh device, so drawnTexts
    // holds only that pass's text, and the region is then emptied.
    void UpdateNow() override {
        ++updates;
        if (invalid.IsEmpty()) return;
        RecordingDevice device;
        client.DrawContent(device, invalid);
        invalid.SetEmpty();
        drawnTexts = device.texts;
    }

    // The host must outlive the window, because the destructor removes this window from
    // host.windows.
    ScriptedHost& host;
    PP::HostWindowClient& client;
    PP::WindowSpec spec;
    bool visible = false;
    QDRegion invalid;
    int updates = 0;
    std::vector<std::string> drawnTexts;  // what the last update drew
};

class ScriptedHost final : public PP::Host {
public:
    using Step = std::function<void(ScriptedHost&)>;

    // Installs itself as the PP host for its lifetime and clears that on destruction, so only one
    // ScriptedHost should exist at a time.
    ScriptedHost() { PP::SetHost(this); }
    ~ScriptedHost() override { PP::SetHost(nullptr); }

    // --- Script ---
    void Then(Step step) { script.push_back(std::move(step)); }
    // The key is queued as a step, not posted now: it arrives during a later pump pass, at the
    // current mouse location, with the character in the message.
    void Key(UInt8 ch) {
        Then([ch](ScriptedHost& h) { h.Post(keyDown, h.mouse, ch); });
    }
    // A click at a global point: down in one pass, up in the next pass (or at
    // `release` when given).
    void Click(Point at, PP::HostWindowClient* window, std::optional<Point> release = {}) {
        // Press and release are separate steps, so they reach the modal loop in consecutive
        // passes; the button state is set before each post, so MouseButtonDown agrees with the
        // event.
        Then([=](ScriptedHost& h) {
            h.button = true;
            h.mouse = at;
            h.Post(mouseDown, at, 0, window);
        });
        Then([=](ScriptedHost& h) {
            h.button = false;
            h.mouse = release.value_or(at);
            h.Post(mouseUp, h.mouse, 0, window);
        });
    }
    // The window pointer tags the event with the client it belongs to; nullptr reports it outside
    // every window.
    void Post(UInt16 what, Point where, UInt8 ch = 0, PP::HostWindowClient* window = nullptr) {
        EventRecord e;
        e.what = what;
        e.where = where;
        e.message = ch;
        e.when = TickCount();
        e.window = window;
        PP::PostEvent(e);
    }

    // --- Host ---
    std::unique_ptr<PP::HostWindow> NewWindow(PP::HostWindowClient& client, const PP::WindowSpec& spec) override {
        // With failWindows set, NewWindow throws, so tests can see how a caller copes with a
        // window it cannot build.
        if (failWindows) throw std::runtime_error("no window");
        return std::make_unique<ScriptedWindow>(*this, client, spec);
    }
    // Each pump pass runs at most one script step, in the order the steps were queued.
    void ProcessEvents(double) override {
        ++passes;
        if (!script.empty()) {
            Step step = std::move(script.front());
            script.pop_front();
            step(*this);
        } else if (++idlePasses > 100) {
            // Out of script: end the modal loop rather than hang the test.
            ranOut = true;
            // idlePasses counts only passes that found the script empty, across the whole run; the
            // 101st such pass posts Return, which should end the modal loop, and ranOut records
            // that this happened.
            idlePasses = 0;
            Post(keyDown, mouse, char_Return);
        }
    }
    void WakeUp() override {}
    UInt32 AddTimer(double, std::function<void()>) override { return 0; }
    void RemoveTimer(UInt32) override {}
    bool MouseButtonDown() override { return button; }
    Point MouseLocation() override { return mouse; }
    UInt16 Modifiers() override { return 0; }
    std::vector<Rect> Screens() override { return screens; }
    // Six units per byte for any style, e.g. "OK" is 12, so the layout is the same on every
    // machine.
    SInt16 TextWidth(std::string_view utf8, const TextStyle&) override {
        return static_cast<SInt16>(utf8.size() * 6);
    }
    FontInfo GetFontInfo(const TextStyle&) override { return FontInfo{10, 3, 8, 1}; }
    void SetCursor(PP::CursorKind) override {}
    void Beep(SInt16) override { ++beeps; }
    void SetMenuClient(PP::MenuClient*) override {}
    void MenusChanged() override {}
    SInt16 PopupMenu(const PP::MenuSpec&, SInt16, Point) override { return 0; }
    // Records each request, then answers alertAnswer when it is nonzero, otherwise the request's
    // default item.
    SInt16 Alert(const PP::AlertRequest& request) override {
        alerts.push_back(request);
        return alertAnswer != 0 ? alertAnswer : request.defaultItem;
    }
    bool ChooseFile(const PP::ChooseFileRequest&, FSSpec*) override { return false; }
    bool ChooseFolder(const std::string&, FSSpec*) override { return false; }
    bool SaveFileAs(const PP::SaveFileRequest&, FSSpec*, bool*) override { return false; }
    bool AskOneString(const PP::OneStringRequest&, std::string&) override { return false; }
    void PutClipboardText(const std::string&) override {}
    bool GetClipboardText(std::string*) override { return false; }
    bool PageSetup() override { return false; }
    std::unique_ptr<PP::PrintJob> StartPrintJob(const PP::PrintRequest&) override { return nullptr; }

    std::deque<Step> script;
    std::vector<PP::AlertRequest> alerts;
    // Raw pointers; each window is owned by the unique_ptr that NewWindow handed out, and its
    // constructor and destructor keep this list current.
    std::vector<ScriptedWindow*> windows;  // open windows, oldest first
    std::vector<Rect> screens{Rect{0, 0, 768, 1024}};
    SInt16 alertAnswer = 0;
    bool button = false;
    Point mouse{};
    int beeps = 0;
    int passes = 0;
    int idlePasses = 0;
    bool ranOut = false;
    bool failWindows = false;
};

inline ScriptedWindow::ScriptedWindow(ScriptedHost& h, PP::HostWindowClient& c, const PP::WindowSpec& s)
    : host(h), client(c), spec(s) {
    host.windows.push_back(this);
}

inline ScriptedWindow::~ScriptedWindow() { std::erase(host.windows, this); }

}  // namespace testhost
