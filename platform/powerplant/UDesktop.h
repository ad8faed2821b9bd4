// The desktop: every window in its layer (modal windows above floating
// windows above regular ones), front to back, and which are active. The front
// visible regular window is active; floating windows are active whenever they
// are shown and never deactivate it; a modal window deactivates it until the
// modal window goes.
#pragma once

#include <vector>

#include "platform/powerplant/QDTypes.h"

class LWindow;

class UDesktop {
public:
    static void AddWindow(LWindow* window);     // new windows go to the front of their layer, hidden
    static void RemoveWindow(LWindow* window);  // the next window of its layer becomes active
    static void SelectDeskWindow(LWindow* window);
    static void ShowDeskWindow(LWindow* window);
    static void HideDeskWindow(LWindow* window);

    static LWindow* FrontWindow();       // the front visible window of any layer
    static LWindow* FetchTopRegular();   // the front visible regular window
    static LWindow* FetchTopFloater();
    static LWindow* FetchTopModal();
    static const std::vector<LWindow*>& Windows();  // front to back, all layers
    static bool IsKnown(const LWindow* window);

    // The window under a global point (visible windows, front first), or null.
    static LWindow* FindWindowAt(Point global);

    // The screens (global), main first, and their bounding box.
    static std::vector<Rect> Screens();
    static void GetDesktopBounds(Rect& bounds);
    static void GetGrayRgn(QDRegion& region);
};
