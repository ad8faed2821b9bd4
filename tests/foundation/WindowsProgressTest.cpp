// CProgressWindow: layout 215, its message and bar drawn at once.
#include <gtest/gtest.h>

#include "foundation/windows/CProgressWindow.h"
#include "foundation/windows/WindowLayouts.h"
#include "platform/carbon/LException.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LProgressBar.h"
#include "platform/powerplant/Layout.h"

namespace {

class ProgressWindow : public ::testing::Test {
protected:
    // Runs before each test so the layouts the window is built from are registered before
    // CreateWindow looks them up by ID.
    void SetUp() override {
        RegisterSharedWindows();
    }
    // The headless host stands in for the screen: the tests ask it what text and shapes were drawn
    // and whether the window still has drawing waiting.
    PP::HeadlessHost host;
};

TEST_F(ProgressWindow, ShowsMessageAndBarWithoutAnEventLoop) {
    auto* window = dynamic_cast<CProgressWindow*>(CStdWindow::CreateWindow(kProgressWindowLayout, nullptr));
    ASSERT_NE(window, nullptr);
    // Pane ID 2 is looked up as the bar, so the test can read its value and maximum directly
    // rather than through the window.
    auto* bar = dynamic_cast<LProgressBar*>(window->FindPaneByID(2));
    ASSERT_NE(bar, nullptr);
    window->SetMinMax(0, 10);
    window->SetMessage("Loading Piano"_p);
    window->Show();
    window->ObeyCommand(cmd_RedrawWindow, nullptr);
    EXPECT_TRUE(host.TextWasDrawn("Loading Piano"));
    // Nothing pending means the redraw happened during the call itself, with no event loop needed
    // to flush it.
    EXPECT_FALSE(host.HasPendingDrawing(window));

    // Clearing the log first means the shape counted below can only come from SetValue.
    host.ClearDrawLog();
    window->SetValue(4);
    EXPECT_EQ(bar->GetValue(), 4);
    EXPECT_EQ(bar->GetMaxValue(), 10);
    EXPECT_GT(host.CountDrawn(PP::DrawRecord::Kind::Shape), 0u);  // the bar, drawn at once
    EXPECT_FALSE(host.HasPendingDrawing(window));

    host.ClearDrawLog();
    window->SetMessage("Loading Strings"_p);
    EXPECT_TRUE(host.TextWasDrawn("Loading Strings"));
    delete window;
}

TEST_F(ProgressWindow, AMissingPaneThrowsNilPointer) {
    // Layout 9201 holds only a static text with pane ID 1 and no pane with ID 2, so the window has
    // no bar to find while it is built.
    const SLayout incomplete(9201, LayoutWindow(CProgressWindow::class_ID, "", Rect{100, 100, 160, 400}),
                             {LayoutPane(LStaticText::class_ID, 1, 10, 10, 200, 16)});
    ULayouts::Register(incomplete);
    try {
        CStdWindow::CreateWindow(9201, nullptr);
        ADD_FAILURE() << "built without a bar";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), err_NilPointer);
    }
    // The static resource ID is expected back at 0 after the throw, so a failed build leaves
    // nothing behind for the next CreateWindow.
    EXPECT_EQ(CStdWindow::mResID, 0);
    // Unregistering keeps the incomplete layout from reaching other tests.
    ULayouts::Unregister(9201);
}

}  // namespace
