// An error thrown while the event loop runs a handler stops at the dispatch:
// the framework's stop alert says what could not be done and why, the other
// handlers run on, and errors already shown or cancelled show nothing.
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "FrameworkFixture.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/UHandlerErrors.h"

namespace {

// A commander and pane whose handlers throw what the test gives them.
struct Thrower : LCommander {
    using LCommander::LCommander;
    std::function<void()> fail;
    int obeyed = 0;
    void FindCommandStatus(CommandT c, Boolean& on, Boolean& m, UInt16& k, Str255 n) override {
        if (c == cmd_SaveAs) on = true;
        else LCommander::FindCommandStatus(c, on, m, k, n);
    }
    bool ObeyCommand(CommandT c, void* p) override {
        if (c != cmd_SaveAs) return LCommander::ObeyCommand(c, p);
        ++obeyed;
        fail();
        return true;
    }
};

struct ThrowingPane : LPane {
    using LPane::LPane;
    std::function<void()> fail;
    void ClickSelf(const SMouseDownEvent&) override { fail(); }
};

struct Task : LPeriodical {
    std::function<void()> work;
    int runs = 0;
    void SpendTime(const EventRecord&) override {
        ++runs;
        if (work) work();
    }
};

[[noreturn]] void ThrowOSErr(OSErr err) { LException::Throw(err); }

class HandlerErrorTest : public FrameworkTest {
protected:
    std::vector<std::string> AlertTexts() const {
        std::vector<std::string> texts;
        for (const PP::AlertRequest& alert : host.Alerts()) texts.push_back(alert.message);
        return texts;
    }
};

// What the alert says for each kind of error, and which errors show none.
struct Case {
    const char* name;
    std::function<void()> fail;
    const char* expected;  // nullptr: no alert
};

const Case kCases[] = {
    {"a folder that may not be written", [] { ThrowOSErr(permErr); },
     "\u201CSave As\u201D could not be completed: the file or folder may not be written or read (error -54)."},
    {"a full disk", [] { ThrowOSErr(dskFulErr); },
     "\u201CSave As\u201D could not be completed: the disk is full (error -34)."},
    {"a missing part", [] { LException::Throw(err_NilPointer); },
     "\u201CSave As\u201D could not be completed: a part it needs is missing (error 'nilP')."},
    {"an error with its own text", [] { LException::Throw(-5000, "No such printer"_p); },
     "\u201CSave As\u201D could not be completed: No such printer (error -5000)."},
    {"an unknown code", [] { ThrowOSErr(-12345); },
     "\u201CSave As\u201D could not be completed: error -12345."},
    {"memory", [] { throw std::bad_alloc(); },
     "\u201CSave As\u201D could not be completed: there is not enough memory."},
    {"a library's error", [] { throw std::runtime_error("bad header"); },
     "\u201CSave As\u201D could not be completed: bad header."},
    {"an error already shown", [] { LException::Throw(err_AlreadyReported); }, nullptr},
    {"a cancelled action", [] { ThrowOSErr(userCanceledErr); }, nullptr},
};

TEST_F(HandlerErrorTest, AMenuCommandThatThrowsIsShownWithTheItemsNameAndTheLoopGoesOn) {
    LMenuBar bar;
    bar.InstallMenu(std::make_unique<LMenu>(129, "File"))->InsertCommand("Save As\u2026", cmd_SaveAs, -1, 'S');
    LWindow* window = NewWindow("doc");
    window->Show();
    auto* thrower = new Thrower(window);
    LCommander::SwitchTarget(thrower);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        host.ClearRecords();
        thrower->fail = c.fail;
        host.ChooseMenuItem(129, 1);
        if (c.expected == nullptr) {
            EXPECT_TRUE(host.Alerts().empty());
        } else {
            EXPECT_EQ(AlertTexts(), std::vector<std::string>{c.expected});
            EXPECT_EQ(host.Alerts().back().kind, PP::AlertKind::Stop);
        }
    }
    // The key equivalent too: the command counts as taken, not typed.
    host.ClearRecords();
    thrower->fail = [] { ThrowOSErr(permErr); };
    host.Key('s', cmdKey);
    EXPECT_EQ(host.Alerts().size(), 1u);
    EXPECT_TRUE(top.keys.empty());
    EXPECT_EQ(thrower->obeyed, static_cast<int>(std::size(kCases)) + 1);
    EXPECT_TRUE(UDesktop::IsKnown(window));
}

TEST_F(HandlerErrorTest, AClickAnIdleTaskAndACloseBoxThatThrowAreShownAndNothingElseStops) {
    LWindow* window = NewWindow("doc");
    window->Show();
    auto* pane = new ThrowingPane(PaneAt(5, window, 10, 10, 50, 20));
    pane->fail = [] { ThrowOSErr(ioErr); };
    host.Click(window, Point{20, 20});
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{
                                "The action could not be completed: the disk could not be read or written (error -36)."});

    // An idler that throws does not keep the others from their time, nor
    // itself from stopping afterwards.
    host.ClearRecords();
    Task failing, other;
    failing.work = [] { throw std::bad_alloc(); };
    failing.StartIdling();
    other.StartIdling();
    host.RunIdle();
    EXPECT_EQ(other.runs, 1);
    EXPECT_EQ(host.Alerts().size(), 1u);
    failing.StopIdling();
    host.RunIdle();
    EXPECT_EQ(failing.runs, 1);
    EXPECT_EQ(other.runs, 2);
    other.StopIdling();

    // A close box whose handler throws leaves the window open.
    struct Stubborn : LWindow {
        using LWindow::LWindow;
        void ClickInGoAway(const EventRecord&) override { ThrowOSErr(fBsyErr); }
    };
    SWindowInfo info;
    info.title = "stubborn";
    info.bounds = Rect{100, 100, 300, 400};
    auto* stubborn = new Stubborn(info, &top);
    stubborn->Show();
    host.ClearRecords();
    host.CloseBox(stubborn);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"The action could not be completed: error -47."});
    EXPECT_TRUE(UDesktop::IsKnown(stubborn));
}

}  // namespace
