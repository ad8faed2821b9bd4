// What the alerts show: layouts, parameter texts, numbers, the custom-error
// mode and the joining of the custom window's text.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "foundation/windows/CCustomError.h"
#include "foundation/windows/CError.h"
#include "foundation/windows/CMessage.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/foundation/AlertsScriptedHost.h"

namespace {

using testhost::ScriptedHost;

// SetUp empties the event queue so input left by an earlier test cannot reach a new window.
// TearDown switches custom mode off even after a failed assertion, so the next test starts in
// alert mode.
class AlertTexts : public ::testing::Test {
protected:
    void SetUp() override { FlushEvents(everyEvent, 0); }
    void TearDown() override { CError::DontUseCustomError(); }

    // Runs `show` in custom-error mode and answers the text the window held.
    template <class Show>
    std::string CustomText(Show show) {
        std::string seen;
        host.Then([&](ScriptedHost&) { seen = CCustomError::fTEHandle ? CCustomError::fTEHandle->text : "<none>"; });
        host.Key(char_Return);
        CError::UseCustomError();
        show();
        CError::DontUseCustomError();
        return seen;
    }

    ScriptedHost host;
};

TEST_F(AlertTexts, ErrorsUseStopAlertsWithParameterTexts) {
    CError::DoError("Error writing resource to preferences file. Error = "_p, -43);
    CError::DoError("Invalid value"_p);
    CError::DoError("Please find the file:"_p, "Piano"_p, "in the next dialog."_p, ""_p);
    // A numbered form uses alert 667 and a plain one uses 666; the number is joined into the
    // message.
    ASSERT_EQ(host.alerts.size(), 3u);
    EXPECT_EQ(host.alerts[0].alertID, 667);
    EXPECT_EQ(host.alerts[0].kind, PP::AlertKind::Stop);
    EXPECT_EQ(host.alerts[0].message, "Error writing resource to preferences file. Error = -43");
    EXPECT_EQ(host.alerts[1].alertID, 666);
    EXPECT_EQ(host.alerts[1].message, "Invalid value");
    EXPECT_EQ(host.alerts[2].message, "Please find the file: Piano in the next dialog.");
    EXPECT_EQ(host.alerts[0].buttons.size(), 1u);
    EXPECT_EQ(host.alerts[0].buttons[0].title, "OK");
}

// The parts of a numbered alert read as one sentence: a blank between two
// parts unless one is already there or punctuation closes the part before.
TEST_F(AlertTexts, PartsAreJoinedWithTheSpacingAReaderExpects) {
    struct Case {
        const char* parts[4];
        const char* shown;
    };
    const Case cases[] = {
        {{"Please find the file:", "c4_sine16.wav", "in the next dialog.", ""},
         "Please find the file: c4_sine16.wav in the next dialog."},
        {{"Error opening Dorvu file:", "Piano", "", ""}, "Error opening Dorvu file: Piano"},
        {{"Error in file ", "Piano", "", ""}, "Error in file Piano"},  // the caller's own blank
        {{"Error setting output device", "560227702", "", ""}, "Error setting output device 560227702"},
        {{"Error = ", "-43", "", ""}, "Error = -43"},
        {{"", "Piano", "", "is missing"}, "Piano is missing"},  // empty parts add nothing
        {{"Range (", "1", ") is wrong", ""}, "Range (1) is wrong"},
        {{"Saved", ".", "", ""}, "Saved."},
        {{"a", " b", "c\n", "d"}, "a b c\nd"},
    };
    for (const Case& c : cases) {
        host.alerts.clear();
        Str255 p[4];
        // Builds Pascal strings: a length byte, then the characters.
        for (int i = 0; i < 4; ++i) {
            p[i][0] = static_cast<unsigned char>(std::strlen(c.parts[i]));
            std::memcpy(p[i] + 1, c.parts[i], p[i][0]);
        }
        // Errors and messages must join parts by the same rule, so each case checks both.
        CError::DoError(p[0], p[1], p[2], p[3]);
        CMessage::DoMessage(p[0], p[1], p[2], p[3]);
        ASSERT_EQ(host.alerts.size(), 2u);
        EXPECT_EQ(host.alerts[0].message, c.shown);
        EXPECT_EQ(host.alerts[1].message, c.shown);
    }
    host.alerts.clear();
    CError::DoError("Error setting output device"_p, 560227702);
    CMessage::DoMessage("Loaded "_p, 12, 3);
    ASSERT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(host.alerts[0].message, "Error setting output device 560227702");
    EXPECT_EQ(host.alerts[1].message, "Loaded 12 3");
}

// A hold shows its errors at its end, in order, or drops them for a message
// of its own; an inner hold releases into the outer one.
TEST_F(AlertTexts, HeldErrorsAreShownAtTheEndOrDropped) {
    {
        StHeldErrors held;
        CError::DoError("first"_p);
        Str255 gone = {4, 'n', 'a', 'm', 'e'};
        CError::DoError("second"_p, gone);
        // The alert still shows "second name" after the buffer changed, so a hold keeps its own
        // copy of each text.
        gone[1] = 'X';  // the caller's text may change or go before it is shown
        CError::DoError("third "_p, 3, 4);
        EXPECT_TRUE(host.alerts.empty());
    }
    ASSERT_EQ(host.alerts.size(), 3u);
    EXPECT_EQ(host.alerts[0].message, "first");
    EXPECT_EQ(host.alerts[1].message, "second name");
    EXPECT_EQ(host.alerts[2].message, "third 3 4");

    host.alerts.clear();
    {
        StHeldErrors outer;
        {
            StHeldErrors inner;
            CError::DoError("a"_p, "b"_p, "c"_p);
            CError::DoError("d"_p, "e"_p, "f"_p, "g"_p);
        }
        EXPECT_TRUE(host.alerts.empty());  // released into the outer hold
        CError::DoError("h"_p, 8);
        // Drop discards everything held, including the two errors released from the inner hold and
        // "h 8".
        outer.Drop();
        // After the drop, errors are no longer held: this one is shown at once, inside the scope.
        CError::DoError("The whole failed"_p);  // after the drop: shown at once
        EXPECT_EQ(host.alerts.size(), 1u);
    }
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].message, "The whole failed");

    EXPECT_EQ(CustomText([] {
                  StHeldErrors held;
                  CError::DoError("custom"_p, "window"_p);
              }),
              "custom window");
}

TEST_F(AlertTexts, AGroupShowsItsErrorsInOneAlertAndAsksQuestionsAtOnce) {
    host.alertAnswer = 2;
    {
        // Together joins every held line into a single Stop alert at the end of the outermost
        // hold.
        StHeldErrors outer(StHeldErrors::Shown::Together);
        CError::DoError("Error setting device format"_p, -10851);
        {
            StHeldErrors inner(StHeldErrors::Shown::Together);
            CError::DoError("Core audio error."_p);
        }
        // Questions are never held: alert 663 appears at once, while the errors still wait.
        EXPECT_EQ(CMessage::ConfirmAction("Continue?"_p), 2);  // a question shows at once
        ASSERT_EQ(host.alerts.size(), 1u);
        EXPECT_EQ(host.alerts[0].alertID, 663);
        CError::DoError("Error starting sound play"_p);
    }
    ASSERT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(host.alerts[1].kind, PP::AlertKind::Stop);
    // Lines are joined with newlines in the order they were raised, and the inner hold's line
    // falls between the outer hold's.
    EXPECT_EQ(host.alerts[1].message, "Error setting device format -10851\nCore audio error.\nError starting sound play");
    ASSERT_EQ(host.alerts[1].buttons.size(), 1u);

    host.alerts.clear();
    { StHeldErrors quiet(StHeldErrors::Shown::Together); }  // nothing to say: no alert
    EXPECT_TRUE(host.alerts.empty());
}

// The two ways of holding are one mechanism: what an inner hold lets through
// joins the outer one's alert, a hold of either kind may drop, and the
// plug-ins' custom error window shows the lines of one failed action together.
TEST_F(AlertTexts, HoldsOfBothKindsNestAndReachTheCustomWindow) {
    {
        StHeldErrors together(StHeldErrors::Shown::Together);
        {
            StHeldErrors each;
            CError::DoError("Disk full"_p);
            CError::DoError("Error writing "_p, "file"_p);
        }
        {
            StHeldErrors dropped(StHeldErrors::Shown::Together);
            CError::DoError("never shown"_p);
            dropped.Drop();
        }
        // A line equal to one already held adds nothing.
        CError::DoError("Disk full"_p);  // said once
        EXPECT_TRUE(host.alerts.empty());
    }
    ASSERT_EQ(host.alerts.size(), 1u);
    // The dropped inner hold leaves no trace in the outer alert.
    EXPECT_EQ(host.alerts[0].message, "Disk full\nError writing file");

    EXPECT_EQ(CustomText([] {
                  StHeldErrors together(StHeldErrors::Shown::Together);
                  CError::DoError("Error loading sample"_p, 7);
                  CError::DoError("Out of memory"_p);
              }),
              "Error loading sample 7\nOut of memory");
}

TEST_F(AlertTexts, NumbersAsNumToStringGivesThem) {
    struct Case {
        SInt32 number;
        const char* shown;
    };
    // The extremes include INT32_MIN, whose magnitude does not fit in a positive SInt32.
    for (const Case& c : {Case{0, "0"}, Case{INT32_MIN, "-2147483648"}, Case{INT32_MAX, "2147483647"},
                          Case{-1, "-1"}}) {
        host.alerts.clear();
        CError::DoError("n="_p, c.number, c.number);
        ASSERT_EQ(host.alerts.size(), 1u);
        EXPECT_EQ(host.alerts[0].message, std::string("n= ") + c.shown + " " + c.shown);
    }
}

TEST_F(AlertTexts, LiteralZeroPicksTheNumberForm) {
    // The call must compile unambiguously and show the digit, not an empty text.
    CError::DoError("Error = "_p, 0);
    CMessage::DoMessage("Count: "_p, 0);
    ASSERT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(host.alerts[0].message, "Error = 0");
    EXPECT_EQ(host.alerts[1].message, "Count: 0");
}

// Messages skip the custom window even in custom mode: Note alerts, 661 plain and 662 numbered,
// and no window opens.
TEST_F(AlertTexts, MessagesAreNoteAlertsEvenInCustomMode) {
    CError::UseCustomError();
    CMessage::DoMessage("Done"_p);
    CMessage::DoMessage("Loaded "_p, 12, 3);
    CMessage::DoMessage("a"_p, "b"_p, "c"_p);
    ASSERT_EQ(host.alerts.size(), 3u);
    EXPECT_EQ(host.alerts[0].alertID, 661);
    EXPECT_EQ(host.alerts[0].kind, PP::AlertKind::Note);
    EXPECT_EQ(host.alerts[1].alertID, 662);
    EXPECT_EQ(host.alerts[1].message, "Loaded 12 3");
    EXPECT_EQ(host.alerts[2].message, "a b c");
    EXPECT_TRUE(host.windows.empty());
}

TEST_F(AlertTexts, ConfirmActionAnswersTheItemHit) {
    const auto text = "This will delete all lines that do not have a sample/instrument assigned and can NOT be "
                      "undone. Are you sure you want to continue?"_p;
    host.alertAnswer = 2;
    EXPECT_EQ(CMessage::ConfirmAction(text), 2);
    host.alertAnswer = 0;  // the default item: Cancel
    // With alertAnswer at 0, the host returns the request's default item, which here is 1.
    EXPECT_EQ(CMessage::ConfirmAction(text), 1);
    ASSERT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(host.alerts[0].alertID, 663);
    EXPECT_EQ(host.alerts[0].kind, PP::AlertKind::Caution);
    ASSERT_EQ(host.alerts[0].buttons.size(), 2u);
    EXPECT_EQ(host.alerts[0].buttons[1].item, 2);
    EXPECT_EQ(host.alerts[0].buttons[1].title, "Continue");
}

// Unlike alert joining, custom mode always puts one blank between parts. "Error = " plus -43
// therefore shows two blanks, and an empty last part still leaves a trailing blank ("x ").
TEST_F(AlertTexts, CustomModeJoinsPartsWithSingleBlanks) {
    EXPECT_EQ(CustomText([] { CError::DoError("Error writing resource to preferences file. Error = "_p, -43); }),
              "Error writing resource to preferences file. Error =  -43");
    EXPECT_EQ(CustomText([] { CError::DoError("a"_p, "b"_p, "c"_p, "d"_p); }), "a b c d");
    EXPECT_EQ(CustomText([] { CError::DoError("Range"_p, 1, 127); }), "Range 1 127");
    EXPECT_EQ(CustomText([] { CError::DoError("only"_p); }), "only");
    EXPECT_EQ(CustomText([] { CError::DoError("x"_p, ""_p); }), "x ");
    EXPECT_TRUE(host.alerts.empty());
}

// Four 100-character parts joined with blanks give 100+1+100+1+53 = 255 characters, so the third
// part is cut after 53 and the fourth is lost.
TEST_F(AlertTexts, CustomTextIsCutAt255) {
    Str255 part;
    part[0] = 100;
    for (int i = 1; i <= 100; ++i) part[i] = static_cast<unsigned char>('a' + (i % 26));
    const std::string joined = CustomText([&] { CError::DoError(part, part, part, part); });
    ASSERT_EQ(joined.size(), 255u);
    const std::string one(reinterpret_cast<const char*>(part + 1), 100);
    EXPECT_EQ(joined, (one + " " + one + " " + one.substr(0, 53)));
}

}  // namespace

namespace {

TEST(AlertsWithoutDisplay, GoToStandardErrorWithoutBlocking) {
    // With no host installed, both custom and plain errors go to standard error, and no window or
    // modal loop starts.
    PP::SetHost(nullptr);  // the built-in fallback: no display
    CError::UseCustomError();
    ::testing::internal::CaptureStderr();
    CError::DoError("No display for"_p, "this"_p);
    CError::DontUseCustomError();
    CError::DoError("Error = "_p, -43);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("No display for this"), std::string::npos);
    EXPECT_NE(written.find("Error = -43"), std::string::npos);
    EXPECT_EQ(CCustomError::fDialogPtr, nullptr);
}

}  // namespace

namespace {

// On the headless host, a custom-mode error becomes a Stop alert, with its parts joined the way an
// alert joins them.
TEST(AlertsOnTheHeadlessHost, CustomErrorsAreRecordedAsAlerts) {
    PP::HeadlessHost host;
    CError::UseCustomError();
    CError::DoError("Error reading Dorvu file:"_p, "Piano"_p);
    CError::DontUseCustomError();
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].kind, PP::AlertKind::Stop);
    EXPECT_EQ(host.Alerts()[0].message, "Error reading Dorvu file: Piano");
}

}  // namespace
