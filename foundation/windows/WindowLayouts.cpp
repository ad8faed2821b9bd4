/*
 * Describes the progress window's layout and registers it: a static text pane 1 above a progress
 * bar pane 2 running from 0 to 100, in a modal window with no close box.
 */
#include "foundation/windows/WindowLayouts.h"

#include "foundation/windows/CProgressWindow.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LProgressBar.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/URegistrar.h"

namespace {

// The progress window: a message line above a bar.
const SLayout kProgressWindow(
    kProgressWindowLayout,
    LayoutWindow(CProgressWindow::class_ID, "Loading", Rect{200, 200, 270, 520})
        .Kind(PP::WindowKind::Modal)
        .CloseBox(false),
    {LayoutPane(LStaticText::class_ID, 1, 15, 12, 290, 16),
     LayoutPane(LProgressBar::class_ID, 2, 15, 38, 290, 14).Values(0, 0, 100)});

}  // namespace

void RegisterSharedWindows() {
    // The layout's panes are of framework classes, so those are registered here along with
    // CProgressWindow.
    PP::RegisterFrameworkClasses();
    RegisterClass_(CProgressWindow);
    ULayouts::Register(kProgressWindow);
}
