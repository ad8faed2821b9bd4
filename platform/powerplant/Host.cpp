// The host accessor and the fallback host used when none is set (a plug-in
// without a display, a command-line tool): no windows, no waiting, alerts go
// to standard error and every modal service answers its default.
#include "platform/powerplant/Host.h"

#include <cstdio>

#include "platform/carbon/TextUtils.h"

namespace PP {
namespace {

// Keeps only its bounds and visibility, so a framework that sets them reads back its own values.
// It holds no client, so DrawContent and the other client callbacks are never called for it.
class NoWindow final : public HostWindow {
public:
    // Only the content bounds are taken from the spec; the kind, title and size limits are
    // dropped.
    explicit NoWindow(const WindowSpec& spec) : mBounds(spec.bounds) {}
    void Show() override { mVisible = true; }
    void Hide() override { mVisible = false; }
    bool IsVisible() const override { return mVisible; }
    void SetTitle(const std::string&) override {}
    void SetBounds(const Rect& r) override { mBounds = r; }
    Rect GetBounds() const override { return mBounds; }
    void SetSizeLimits(Point, Point) override {}
    void BringToFront() override {}
    void TakeFocus() override {}
    void Invalidate(const Rect&) override {}
    void UpdateNow() override {}

private:
    Rect mBounds;
    bool mVisible = false;
};

class FallbackHost final : public Host {
public:
    std::unique_ptr<HostWindow> NewWindow(HostWindowClient&, const WindowSpec& spec) override {
        return std::make_unique<NoWindow>(spec);
    }
    void ProcessEvents(double) override {}
    void WakeUp() override {}
    // Answers timer ID 0 and never calls the callback.
    UInt32 AddTimer(double, std::function<void()>) override { return 0; }
    void RemoveTimer(UInt32) override {}
    bool MouseButtonDown() override { return false; }
    Point MouseLocation() override { return {}; }
    UInt16 Modifiers() override { return 0; }
    // One main screen, 1024 pixels wide and 768 high (top 0, left 0, bottom 768, right 1024).
    std::vector<Rect> Screens() override { return {Rect{0, 0, 768, 1024}}; }
    // Counts bytes, not characters. At size 12 each byte is 12 / 2 + 1 = 7 pixels, so "abc"
    // measures 21.
    SInt16 TextWidth(std::string_view utf8, const TextStyle& style) override {
        // A fixed-pitch estimate: half the size per byte.
        return static_cast<SInt16>(utf8.size() * static_cast<std::size_t>(style.size / 2 + 1));
    }
    FontInfo GetFontInfo(const TextStyle& style) override {
        // At size 12 the four fields are 12, 12 / 4 + 1 = 4, 12 and 0.
        return FontInfo{style.size, static_cast<SInt16>(style.size / 4 + 1), style.size, 0};
    }
    void SetCursor(CursorKind) override {}
    // The duration is ignored; only the bell character goes to standard error.
    void Beep(SInt16) override { std::fputc('\a', stderr); }
    bool HasDisplay() const override { return false; }
    void SetMenuClient(MenuClient*) override {}
    void MenusChanged() override {}
    SInt16 PopupMenu(const MenuSpec&, SInt16, Point) override { return 0; }
    // Only the message is printed, and the answer is always the default item. A request with
    // defaultItem 2 answers 2 even when it also names a cancel item.
    SInt16 Alert(const AlertRequest& request) override {
        std::fprintf(stderr, "%s\n", request.message.c_str());
        return request.defaultItem;
    }
    // The file, folder, save and string dialogs all answer false (cancelled) and leave their out
    // parameters as they were.
    bool ChooseFile(const ChooseFileRequest&, FSSpec*) override { return false; }
    bool ChooseFolder(const std::string&, FSSpec*) override { return false; }
    bool SaveFileAs(const SaveFileRequest&, FSSpec*, bool*) override { return false; }
    bool AskOneString(const OneStringRequest&, std::string&) override { return false; }
    // The clipboard lives only in this object, within this process.
    void PutClipboardText(const std::string& utf8) override { mClipboard = utf8; }
    // The out string is overwritten in every case. An empty clipboard reports false even right
    // after empty text was put.
    bool GetClipboardText(std::string* utf8) override {
        *utf8 = mClipboard;
        return !mClipboard.empty();
    }
    bool PageSetup() override { return false; }
    std::unique_ptr<PrintJob> StartPrintJob(const PrintRequest&) override { return nullptr; }

private:
    std::string mClipboard;
};

// Made on first use, the first time GetHost runs without a host, and kept until the process exits.
FallbackHost& Fallback() {
    static FallbackHost host;
    return host;
}

Host* gHost = nullptr;

// Looks up the host on each beep, so after SetHost(nullptr) beeps reach the fallback.
void BeepThroughHost(SInt16 duration) { GetHost().Beep(duration); }

}  // namespace

// The beep hook is installed on every call, including for nullptr.
void SetHost(Host* host) {
    gHost = host;
    SetSysBeepHook(&BeepThroughHost);
}

Host& GetHost() { return gHost ? *gHost : Fallback(); }

namespace {
bool (*gDisplayHostInstaller)() = nullptr;
}  // namespace

void SetDisplayHostInstaller(bool (*install)()) { gDisplayHostInstaller = install; }

// Nothing is cached, so each call runs the registered installer again.
bool InstallDisplayHost() { return gDisplayHostInstaller != nullptr && gDisplayHostInstaller(); }

}  // namespace PP
