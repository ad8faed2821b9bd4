// The instrument window on a real X server with the FLTK host: a level typed
// into a cell with real keys reaches the instrument, and the picture of the
// window is kept for the CI's artifacts.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/x.H>

#include <chrono>
#include <functional>

#include "app/CDorvuPrefs.h"
#include "app/DorvuApp.h"
#include "app/editors/DRInstWindow.h"
#include "model/DRInst.h"
#include "platform/host/fltk/FltkWindow.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/UDeferred.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

TEST(InstWindowOnX, ALevelTypedIntoACellReachesTheInstrument) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    DorvuApp::RegisterClasses();
    DRInst::SetMiddleC(60);
    LCommander top;
    LCommander::SetTopCommander(&top);
    // Empties the event queue first, so no event already waiting is delivered to the window this
    // test makes.
    FlushEvents(everyEvent, 0);

    auto* inst = new DRInst(&top, nullptr, nullptr, true);
    DRInstWindow* window = nullptr;
    // The instrument makes its window as one of its sub-commanders. The test keeps the last
    // DRInstWindow it finds there.
    for (LCommander* sub : inst->GetSubCommanders())
        if (auto* w = dynamic_cast<DRInstWindow*>(sub)) window = w;
    ASSERT_NE(window, nullptr);
    FSSpec file;
    FSSpecFromPath("/tmp/piano.aif", &file);
    // Row 0 gets its file and resource number before UpdateRow, so the row already shows them when
    // the window is first drawn.
    inst->SetSndFile(0, file);
    inst->SetResNum(0, kResNumAIFF);
    window->UpdateRow(0);
    window->Show();
    window->UpdatePort();
    Fl_Window& native = xvfb::NativeOf(*window);
    ASSERT_TRUE(xvfb::WaitUntilDrawn(native));
    // Gives the X focus to this window, so the keys xdotool types next land in it.
    xvfb::FocusNativeWindow(fl_xid(&native));

    Rect global, cell;
    window->GetGlobalBounds(global);
    // Column 10 of row 0 is the cell whose typed value later shows up as GetLevel(0). Its frame is
    // in port coordinates, so the click adds the window's global top-left corner. For example,
    // global.left 100 and a cell spanning 40 to 80 give x = 160.
    ASSERT_TRUE(window->GetCellPane(0, 10)->CalcPortFrameRect(cell));
    xvfb::Xdotool({"mousemove", std::to_string(global.left + (cell.left + cell.right) / 2),
                   std::to_string(global.top + (cell.top + cell.bottom) / 2), "click", "1"});
    // The click counts as done only once that cell's pane is the target, so the typing cannot
    // start before the cell takes keys.
    EXPECT_TRUE(xvfb::RunUntil([&] { return LCommander::GetTarget() == dynamic_cast<LCommander*>(window->GetCellPane(0, 10)); }));
    xvfb::Xdotool({"type", "--delay", "30", "99"});
    xvfb::Xdotool({"key", "Return"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return inst->GetLevel(0) == 99; }));
    // Return sends the target back to the window, which ends the cell's editing.
    EXPECT_EQ(LCommander::GetTarget(), window);
    EXPECT_TRUE(inst->IsModified());

    window->UpdatePort();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(native));
    const std::string path = xvfb::ArtifactPath("instrument_window.png");
    // The capture covers the window's global bounds, so picture pixels line up with port
    // coordinates. That is why the cell's own rectangle, inset by 3 pixels, is used below.
    ASSERT_TRUE(xvfb::CaptureToPng(global, path));
    xvfb::Picture picture;
    ASSERT_TRUE(picture.Load(path));
    // The typed number's ink inside the level cell (its box left out).
    const Rect inside{static_cast<SInt16>(cell.top + 3), static_cast<SInt16>(cell.left + 3),
                      static_cast<SInt16>(cell.bottom - 3), static_cast<SInt16>(cell.right - 3)};
    EXPECT_GT(picture.Count(inside, kBlackColor, 100), 10);

    // The X id is read before Close. After the close, the test waits until FLTK no longer knows
    // that id.
    const ::Window xid = fl_xid(&native);
    inst->Close();
    EXPECT_TRUE(xvfb::RunUntil([&] { return fl_find(xid) == nullptr; }));
}

}  // namespace

#include "app/editors/CQuickSetInstWindow.h"
#include "app/editors/DRBankWindow.h"
#include "model/DRBank.h"

namespace {

// Returns the first sub-commander of the given window type, or nullptr if there is none.
template <class Window>
Window* WindowOf(LCommander* document) {
    for (LCommander* sub : document->GetSubCommanders())
        if (auto* w = dynamic_cast<Window*>(sub)) return w;
    return nullptr;
}

// Draws a window now and keeps its picture; the number of dark pixels in it.
int CaptureInk(LWindow* window, const std::string& name) {
    window->Show();
    window->UpdatePort();
    // Every failure returns -1, which fails the callers' positive thresholds.
    if (!xvfb::WaitUntilDrawn(xvfb::NativeOf(*window))) return -1;
    Rect global;
    window->GetGlobalBounds(global);
    const std::string path = xvfb::ArtifactPath(name);
    if (!xvfb::CaptureToPng(global, path)) return -1;
    xvfb::Picture picture;
    if (!picture.Load(path)) return -1;
    // The whole picture starts at 0,0. Rect takes top, left, bottom, right, so a 300×200 window
    // counts Rect{0, 0, 200, 300}.
    return picture.Count(Rect{0, 0, static_cast<SInt16>(global.bottom - global.top),
                              static_cast<SInt16>(global.right - global.left)},
                         kBlackColor, 100);
}

TEST(InstWindowOnX, TheBankWindowAndTheQuickSetDialogAreDrawn) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    DorvuApp::RegisterClasses();
    LCommander top;
    LCommander::SetTopCommander(&top);

    auto* bank = new DRBank(&top, nullptr, nullptr, true);
    FSSpec file;
    FSSpecFromPath("/tmp/strings", &file);
    bank->SetInstFile(0, file);
    auto* bankWindow = WindowOf<DRBankWindow>(bank);
    ASSERT_NE(bankWindow, nullptr);
    // The rows are refreshed before the capture, so the file name set on row 0 is part of the ink
    // counted.
    bankWindow->UpdateAllRows();
    const int bankInk = CaptureInk(bankWindow, "bank_window.png");
    EXPECT_GT(bankInk, 500);  // heads, row numbers, the file name and the cells' boxes

    auto* inst = new DRInst(&top, nullptr, nullptr, true);
    // The Quick Set command goes to the instrument's window, and the dialog it opens becomes a
    // sub-commander of the instrument, which is where WindowOf finds it.
    WindowOf<DRInstWindow>(inst)->ObeyCommand(cmd_OpenQuickSet, nullptr);
    auto* dialog = WindowOf<CQuickSetInstWindow>(inst);
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(CaptureInk(dialog, "quickset_dialog.png"), 100);

    // Both X ids are taken while the windows still exist. The wait then needs both to be gone.
    const ::Window bankXid = fl_xid(&xvfb::NativeOf(*bankWindow));
    const ::Window dialogXid = fl_xid(&xvfb::NativeOf(*dialog));
    inst->Close();
    bank->Close();
    EXPECT_TRUE(xvfb::RunUntil([&] { return fl_find(bankXid) == nullptr && fl_find(dialogXid) == nullptr; }));
}

}  // namespace
