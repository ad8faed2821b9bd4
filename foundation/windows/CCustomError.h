// The self-built error window that takes the place of the stop alerts while
// the custom-error mode is on (the plug-ins): 300 by 200 pixels, a read-only
// text area of 290 by 147 at (5, 5) and one default OK button of 80 by 32 at
// (210, 158). It is closed by the button, Return or Enter; other input beeps.
// The window exists only for the length of one DoError call.
#pragma once

#include <memory>
#include <string>

#include "platform/carbon/MacTypes.h"
#include "platform/powerplant/Host.h"

// The text record of the window: what it shows and where.
struct CustomErrorText {
    Rect viewRect;
    std::string text;  // UTF-8
};

// The OK push button, in window coordinates.
struct CustomErrorButton {
    Rect frame;
    std::string title;
    SInt16 value = 0, minValue = 0, maxValue = 1;
    bool hilited = false;  // shown pressed while the mouse tracks it
};

// The window itself: a native modal window whose content it draws.
class CustomErrorDialog final : public PP::HostWindowClient {
public:
    explicit CustomErrorDialog(const Rect& globalBounds);
    PP::HostWindow& Window() { return *mWindow; }
    // Global point to window coordinates.
    Point GlobalToLocal(Point global) const;
    void DrawNow();

    void DrawContent(PP::PortDevice& device, const QDRegion& area) override;
    void CloseRequested() override {}  // only OK, Return or Enter close it
    void BoundsChangedByUser(const Rect&) override {}
    void FocusChanged(bool) override {}
    bool DropReceived(const std::vector<DropItem>&, Point) override { return false; }

private:
    std::unique_ptr<PP::HostWindow> mWindow;
};

class CCustomError {
public:
    static void DoError(ConstStr255Param text);
    static void DoError(ConstStr255Param text, ConstStr255Param text2);
    static void DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3);
    static void DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3,
                        ConstStr255Param text4);
    static void DoError(ConstStr255Param text, SInt32 number);
    static void DoError(ConstStr255Param text, SInt32 number, SInt32 number2);

    // The window with a whole text (lines apart by line breaks).
    static void ShowText(const std::string& text);
    // The parts of one message as the window joins them: by single blanks,
    // cut at 255 characters.
    static std::string JoinedText(const std::vector<std::string>& parts);

    // True when the window, its button and its text record stand; else beeps.
    static Boolean BuildWindow();
    // The modal loop; returns when OK, Return or Enter closed the window.
    static void TrackEvents();
    // Disposes whatever of the three exists; safe with any of them missing.
    static void DestroyWindow();

    // All null while no error window is up.
    static CustomErrorDialog* fDialogPtr;
    static CustomErrorButton* fControlHandle;
    static CustomErrorText* fTEHandle;
    static Rect fTextRect;
};
