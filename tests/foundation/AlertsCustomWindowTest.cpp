// The custom error window's modal loop, driven by scripted input.
#include <gtest/gtest.h>

#include "foundation/windows/CCustomError.h"
#include "foundation/windows/CError.h"
#include "tests/foundation/AlertsScriptedHost.h"

namespace {

using testhost::ScriptedHost;

// The window sits at global (left 100, top 200); its OK button at (210, 158).
constexpr Point kOnButton{200 + 170, 100 + 250};
constexpr Point kInWindowOffButton{200 + 50, 100 + 50};
constexpr Point kOutsideWindow{20, 20};

bool SameRect(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }

class CustomWindow : public ::testing::Test {
protected:
    void SetUp() override { FlushEvents(everyEvent, 0); }

    // Records whether the window was still up at this point of the script.
    void ExpectOpen(const char* when) {
        host.Then([when](ScriptedHost&) { EXPECT_NE(CCustomError::fDialogPtr, nullptr) << when; });
    }
    void Show() {
        CCustomError::DoError("Something failed"_p);
        EXPECT_FALSE(host.ranOut) << "the window did not close when the script expected";
        EXPECT_EQ(CCustomError::fDialogPtr, nullptr);
        EXPECT_EQ(CCustomError::fControlHandle, nullptr);
        EXPECT_EQ(CCustomError::fTEHandle, nullptr);
        EXPECT_TRUE(host.windows.empty());
    }

    ScriptedHost host;
};

TEST_F(CustomWindow, LaidOutAsSpecified) {
    host.Then([](ScriptedHost& h) {
        ASSERT_EQ(h.windows.size(), 1u);
        const PP::WindowSpec& spec = h.windows[0]->spec;
        EXPECT_EQ(spec.kind, PP::WindowKind::Modal);
        EXPECT_TRUE(SameRect(spec.bounds, Rect{200, 100, 400, 400}));
        EXPECT_FALSE(spec.hasCloseBox);
        EXPECT_TRUE(h.windows[0]->visible);
        EXPECT_TRUE(SameRect(CCustomError::fTextRect, Rect{5, 5, 152, 295}));
        EXPECT_TRUE(SameRect(CCustomError::fControlHandle->frame, Rect{158, 210, 190, 290}));
        EXPECT_EQ(CCustomError::fControlHandle->title, "OK");
        // Drawn once, before the loop.
        EXPECT_EQ(h.windows[0]->drawnTexts.front(), "Something failed");
    });
    host.Key(char_Return);
    Show();
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(CustomWindow, KeysCloseOnlyWithReturnOrEnter) {
    for (UInt8 closing : {char_Return, char_Enter}) {
        host.beeps = 0;
        host.Key('x');
        host.Key(char_Escape);
        ExpectOpen("after other keys");
        host.Key(closing);
        Show();
        EXPECT_EQ(host.beeps, 2);
    }
}

// A click at `at`, released at `release`; `inDialog` says whether the host
// reports it in the error window. `whileDown` runs between press and release.
void Click(ScriptedHost& host, Point at, Point release, bool inDialog,
           ScriptedHost::Step whileDown = [](ScriptedHost&) {}) {
    host.Then([=](ScriptedHost& h) {
        h.button = true;
        h.mouse = at;
        h.Post(mouseDown, at, 0, inDialog ? CCustomError::fDialogPtr : nullptr);
    });
    host.Then(whileDown);
    host.Then([=](ScriptedHost& h) {
        h.button = false;
        h.mouse = release;
        h.Post(mouseUp, release, 0, inDialog ? CCustomError::fDialogPtr : nullptr);
    });
}

void ClickOK(ScriptedHost& host, Point release) {
    Click(host, kOnButton, release, true,
          [](ScriptedHost&) { EXPECT_TRUE(CCustomError::fControlHandle->hilited); });
}

TEST_F(CustomWindow, ClicksOutsideTheButtonBeep) {
    Click(host, kOutsideWindow, kOutsideWindow, false);
    Click(host, kOnButton, kOnButton, false);  // another window's click at the same place
    Click(host, kInWindowOffButton, kInWindowOffButton, true);
    ExpectOpen("after clicks beside the button");
    host.Key(char_Return);
    Show();
    EXPECT_EQ(host.beeps, 3);
}

TEST_F(CustomWindow, OKReleasedInsideCloses) {
    ClickOK(host, kOnButton);
    Show();
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(CustomWindow, OKReleasedOutsideLeavesItOpen) {
    ClickOK(host, kInWindowOffButton);
    ExpectOpen("after releasing outside the button");
    host.Then([](ScriptedHost&) { EXPECT_FALSE(CCustomError::fControlHandle->hilited); });
    host.Key(char_Enter);
    Show();
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(CustomWindow, TheClickThatCausedTheErrorDoesNotCloseIt) {
    // The button is still down when the window comes up, a stale press waits in
    // the queue, and the release lands on OK: none of it reaches the window.
    host.button = true;
    host.mouse = kOnButton;
    host.Post(mouseDown, kOnButton);
    host.Then([](ScriptedHost& h) {
        h.button = false;
        h.Post(mouseUp, kOnButton, 0, CCustomError::fDialogPtr);
    });
    ExpectOpen("after the old click was released");
    host.Key(char_Return);
    Show();
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(CustomWindow, AWindowThatCannotBeBuiltBeepsOnce) {
    host.failWindows = true;
    CError::UseCustomError();
    CError::DoError("lost"_p);
    CError::DontUseCustomError();
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(CCustomError::fDialogPtr, nullptr);
    EXPECT_EQ(CCustomError::fTEHandle, nullptr);
    EXPECT_TRUE(host.alerts.empty());
}

TEST_F(CustomWindow, DestroyWindowIsSafeWithAnySubsetPresent) {
    CCustomError::fControlHandle = new CustomErrorButton{};
    CCustomError::DestroyWindow();
    CCustomError::DestroyWindow();
    EXPECT_EQ(CCustomError::fControlHandle, nullptr);
}

}  // namespace
