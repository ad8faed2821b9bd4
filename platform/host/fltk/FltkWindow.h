// A framework window on screen: an Fl_Double_Window whose content the
// framework draws through FltkPort and whose input goes to the event queue.
#pragma once

#include <memory>

#include "platform/powerplant/Host.h"

class Fl_Window;

namespace fltkhost {

class FltkHost;
class ContentWindow;

class FltkWindow final : public PP::HostWindow {
public:
    FltkWindow(FltkHost& host, PP::HostWindowClient& client, const PP::WindowSpec& spec);
    ~FltkWindow() override;

    void Show() override;
    void Hide() override;
    bool IsVisible() const override;
    void SetTitle(const std::string& title) override;
    void SetBounds(const Rect& globalContent) override;
    Rect GetBounds() const override;
    void SetSizeLimits(Point minSize, Point maxSize) override;
    void BringToFront() override;
    void TakeFocus() override;
    void Invalidate(const Rect& area) override;
    void UpdateNow() override;
    // Embedding (FltkEmbed.cpp).
    bool EmbedIn(std::uintptr_t systemWindow) override;
    void FollowEmbeddingParent() override;
    void LeaveEmbeddingParent() override;
    bool IsOnScreen() const override;
    std::uintptr_t NativeID() const override;

    void MenusChanged();  // the menu titles changed
    void FocusGiven();    // a window manager or a program gave this window the focus
    ContentWindow& Native() { return *mWindow; }
    Fl_Window& NativeWindow();  // for tests and X calls

private:
    // FLTK's close request: the user's, or our embedded window is gone.
    void CloseRequested();
    // When the other program's window took our embedded window with it: our
    // window is hidden and the other program's forgotten. True then.
    bool ForgetGoneEmbedding();

    FltkHost& mHost;
    std::unique_ptr<ContentWindow> mWindow;
    std::uintptr_t mEmbeddingParent = 0;  // the other program's window, 0 when not embedded
};

}  // namespace fltkhost
