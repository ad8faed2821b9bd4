// The application's event loop on the headless host, end to end.
#include <gtest/gtest.h>

#include <memory>

#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/LApplication.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDesktop.h"

namespace {

class TestApp : public LApplication {
public:
    int idles = 0;
    int windowMenuStatusAsked = 0;
    void MakeMenuBar() override {
        auto bar = std::make_unique<LMenuBar>();
        bar->InstallMenu(std::make_unique<LMenu>(129, "File"))->InsertCommand("Quit", cmd_Quit, -1, 'Q');
        bar->InstallMenu(std::make_unique<LMenu>(132, "Window"));
        SetMenuBar(std::move(bar));
    }
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, UInt16& mark,
                           Str255 name) override {
        SInt16 menuID = 0, item = 0;
        if (IsSyntheticCommand(command, menuID, item) && menuID == 132 && item == 0) {
            ++windowMenuStatusAsked;
            enabled = false;  // no documents: the whole menu is off
            return;
        }
        LApplication::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
};

TEST(ApplicationLoopTest, RunsUntilTheQuitKeyAndAsksTheMenuTitlesStatus) {
    PP::HeadlessHost host;
    TestApp app;
    // The first pass has no input: the idler runs and types the keys.
    struct Idler : LPeriodical {
        PP::HeadlessHost& host;
        int* count;
        Idler(PP::HeadlessHost& h, int* c) : host(h), count(c) { StartIdling(); }
        void SpendTime(const EventRecord&) override {
            if ((*count)++ > 0) return;
            host.ScriptKey('x');          // no window: reaches the application, which ignores it
            host.ScriptKey('q', cmdKey);  // Ctrl-Q: the Quit item's key equivalent
        }
    } idler(host, &app.idles);
    app.Run();
    EXPECT_EQ(app.GetState(), programState_Quitting);
    EXPECT_EQ(app.idles, 1);
    EXPECT_EQ(host.PendingScriptedEvents(), 0u);

    const auto menus = host.OpenMenus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_TRUE(menus[0].enabled);
    EXPECT_FALSE(menus[1].enabled);
    EXPECT_GE(app.windowMenuStatusAsked, 1);
}

TEST(ApplicationLoopTest, AWindowClosedByItsOwnCommandIsGoneAfterThePass) {
    PP::HeadlessHost host;
    TestApp app;
    app.MakeMenuBar();
    SWindowInfo info;
    info.title = "doc";
    auto* window = new LWindow(info, &app);
    window->Show();
    host.ScriptKey('w', cmdKey);  // no Close item in this bar: the key goes to the window, which ignores it
    app.ProcessNextEvent();
    EXPECT_TRUE(UDesktop::IsKnown(window));
    window->ProcessCommand(cmd_Close);  // outside any handler: deleted at once
    EXPECT_FALSE(UDesktop::IsKnown(window));
}

}  // namespace
