// The About box: the version caption, a click anywhere closes it through the
// application, and no menu command is enabled while it is in front.
#include "app/editors/CAboutWindow.h"
#include "platform/powerplant/LCaption.h"
#include "tests/app/editors/EditorFixture.h"

namespace {

class AboutBoxTest : public EditorsTest {
protected:
    void SetUp() override {
        mWithSplash = true;
        EditorsTest::SetUp();
    }
};

TEST_F(AboutBoxTest, ShowsTheVersionAndClosesOnAClick) {
    // The application registers itself as the main bundle at start, with the
    // release version 3.7.3 that the plug-ins carry too.
    Start();
    EXPECT_EQ(CAboutWindow::MainBundleVersionText(), "3.7.3");
    EXPECT_EQ(app->GetAboutWindow(), nullptr);  // the splash has gone
    app->ObeyCommand(cmd_About, nullptr);
    auto* about = dynamic_cast<CAboutWindow*>(app->GetAboutWindow());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(PaneText(PaneOf<LCaption>(*about, CAboutWindow::kVersionCaption)), "3.7.3 x86");

    Boolean enabled = true, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    about->FindCommandStatus(cmd_Quit, enabled, usesMark, mark, name);
    EXPECT_FALSE(enabled);

    host.MouseDown(about, Point{150, 200});  // the window goes at once: the button comes up elsewhere
    host.MouseUp(nullptr, Point{0, 0});
    PP::RunDeferredWork();
    EXPECT_EQ(app->GetAboutWindow(), nullptr);
}

}  // namespace
