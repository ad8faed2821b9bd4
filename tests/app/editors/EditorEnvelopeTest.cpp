// The amplitude envelope editor against a real instrument: it shows the
// instrument's envelopes, typed values reach the instrument through 1259,
// bad values are refused with their alert, rows are stepped without edits,
// and closing tells the application.
#include "app/editors/CEnvelopeView.h"
#include "app/editors/CEnvelopeWindow.h"
#include "app/editors/CIntegerPopupMenu.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"
#include "platform/powerplant/UDeferred.h"
#include "tests/app/editors/EditorFixture.h"

namespace {

class EnvelopeEditorTest : public EditorsTest {
protected:
    // Starts with an instrument of the given rows, lets fill change its envelope packet and stores
    // it back before the window opens, so the window shows the changed values.
    CEnvelopeWindow& OpenWith(int rows, void (*fill)(EnvelopeWindowPacket&) = nullptr) {
        inst = &StartWithInstrument(rows);
        auto packet = std::make_unique<EnvelopeWindowPacket>();
        inst->GetEnvelope(packet.get());
        if (fill != nullptr) fill(*packet);
        inst->SetEnvelope(packet.get());
        app->ObeyCommand(cmd::CurrentInstActive, inst);  // editors kept open from the last run are refilled
        window = dynamic_cast<CEnvelopeWindow*>(Open(cmd::OpenEnvelopeWindow, &DorvuApp::GetEnvelopeWindow));
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // A copy of the envelope the instrument now holds, to check what the window has written.
    EnvelopeWindowPacket Stored() const {
        auto packet = std::make_unique<EnvelopeWindowPacket>();
        inst->GetEnvelope(packet.get());
        return *packet;
    }
    std::string Text(PaneIDT id) { return PaneText(PaneOf(*window, id)); }

    DRInst* inst = nullptr;
    CEnvelopeWindow* window = nullptr;
};

// Per-row mode with global attack 120 and sustain 80, row 0 decay 300, row 1 decay 450 and
// switched off, and modulation 40 and -20; the tests below expect these numbers.
void ThreeRows(EnvelopeWindowPacket& p) {
    p.envelopes.oneForAll = 0;
    p.envelopes.global.attack = 120;
    p.envelopes.global.sustain = 80;
    p.envelopes.rows[0].decay = 300;
    p.envelopes.rows[1].decay = 450;
    p.envelopes.rows[1].on = 0;
    p.velocityAmpMod = 40;
    p.balanceAmpMod = -20;
    p.newCurves = 0;
}

// Since oneForAll is 0 the per-row radio is on, the row group is enabled and the global one is
// not; three rows give three popup items, and the view draws row 0.
TEST_F(EnvelopeEditorTest, ShowsTheCurrentInstrumentsEnvelopes) {
    CEnvelopeWindow& w = OpenWith(3, ThreeRows);
    EXPECT_TRUE(w.IsReady());
    EXPECT_TRUE(w.IsEnabled());
    EXPECT_TRUE(PaneOf(w, CEnvelopeWindow::kVelocityMod).IsEnabled());
    EXPECT_TRUE(PaneOf(w, CEnvelopeWindow::kRowAttack).IsEnabled());
    EXPECT_EQ(Text(CEnvelopeWindow::kGlobalAttack), "120");
    EXPECT_EQ(Text(CEnvelopeWindow::kGlobalSustain), "80");
    EXPECT_EQ(Text(CEnvelopeWindow::kRowDecay), "300");
    EXPECT_EQ(PaneOf<CIntegerPopupMenu>(w, CEnvelopeWindow::kRowPopup).CountMenuItems(), 3);
    EXPECT_EQ(PaneOf(w, CEnvelopeWindow::kPerRowRadio).GetValue(), 1);
    EXPECT_EQ(PaneOf(w, CEnvelopeWindow::kVelocityMod).GetValue(), 40);
    EXPECT_EQ(PaneOf(w, CEnvelopeWindow::kBalanceMod).GetValue(), -20);
    EXPECT_EQ(PaneOf(w, CEnvelopeWindow::kCurveSwitch).GetValue(), 0);
    EXPECT_TRUE(PaneOf(w, CEnvelopeWindow::kRowView).IsEnabled());
    EXPECT_FALSE(PaneOf(w, CEnvelopeWindow::kGlobalView).IsEnabled());
    // The view draws the envelope of the row shown.
    EXPECT_EQ(PaneOf<CEnvelopeView>(w, CEnvelopeWindow::kEnvelopeView).GetEnvelope().decay, 300);
}

// The row fields show row 0 on opening, so the typed attack lands in rows[0] and marks the
// instrument modified.
TEST_F(EnvelopeEditorTest, TypedTimeReachesTheInstrument) {
    CEnvelopeWindow& w = OpenWith(3, ThreeRows);
    TypeInto(w, CEnvelopeWindow::kRowAttack, "250");
    EXPECT_EQ(Stored().envelopes.rows[0].attack, 250);
    EXPECT_TRUE(inst->IsModified());
    EXPECT_TRUE(Alerts().empty());
}

// Refused values bring an alert, reset the field and leave the stored value as it was: 9901 is one
// past the 9900 limit, so the field shows 0 and attack stays 120; 101 shows 100 and sustain stays
// 80. An empty hold is accepted and stored as 0. 4294967596 is 2^32 + 300, which a 32-bit wrap
// would turn into the stored 300; the test expects the alert.
TEST_F(EnvelopeEditorTest, RangeChecksRefuseAndResetTheField) {
    const char* timeAlert = "Envelope times must be between 0 and 9900";
    const char* sustainAlert = "Sustain level must be between 0 and 100";
    const struct {
        PaneIDT field;
        const char* typed;
        const char* alert;  // null: accepted
        const char* shown;
        SInt32 expected;
        SInt32 TimeEnvelope::*word;
        bool row;
    } cases[] = {
        {CEnvelopeWindow::kGlobalAttack, "0", nullptr, "0", 0, &TimeEnvelope::attack, false},
        {CEnvelopeWindow::kGlobalAttack, "9900", nullptr, "9900", 9900, &TimeEnvelope::attack, false},
        {CEnvelopeWindow::kGlobalAttack, "9901", timeAlert, "0", 120, &TimeEnvelope::attack, false},
        {CEnvelopeWindow::kGlobalRelease, "-1", timeAlert, "0", 20, &TimeEnvelope::release, false},
        {CEnvelopeWindow::kGlobalHold, "", nullptr, "", 0, &TimeEnvelope::hold, false},
        {CEnvelopeWindow::kGlobalSustain, "100", nullptr, "100", 100, &TimeEnvelope::sustain, false},
        {CEnvelopeWindow::kGlobalSustain, "101", sustainAlert, "100", 80, &TimeEnvelope::sustain, false},
        {CEnvelopeWindow::kRowSustain, "0", nullptr, "0", 0, &TimeEnvelope::sustain, true},
        {CEnvelopeWindow::kRowDecay, "4294967596", timeAlert, "0", 300, &TimeEnvelope::decay, true},
    };
    // Each case opens a fresh instrument and window, and ClearRecords drops earlier alerts so only
    // this case's alert is compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in pane " + std::to_string(c.field));
        OpenWith(3, ThreeRows);
        host.ClearRecords();
        EditField(*window, c.field, c.typed);
        const EnvelopeWindowPacket stored = Stored();
        const TimeEnvelope& envelope = c.row ? stored.envelopes.rows[0] : stored.envelopes.global;
        EXPECT_EQ(envelope.*c.word, c.expected);
        EXPECT_EQ(Text(c.field), c.shown);
        EXPECT_EQ(Alerts(), c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
        // The command log and the run are dropped so the next case's OpenWith starts from nothing.
        DropCommandLog();
        Quit();
    }
}

// Choosing item 2 shows row 1 (decay 450, off) and the down arrow goes back to row 0 (300);
// stepping rows sends no changed command, while the curve switch and the velocity knob each send
// one and reach the instrument.
TEST_F(EnvelopeEditorTest, SteppingRowsSendsNoEditAndOtherChangesSendOne) {
    CEnvelopeWindow& w = OpenWith(3, ThreeRows);
    CommandLog& log = LogCommandsOf(w);
    PaneOf(w, CEnvelopeWindow::kRowPopup).SetValue(2);
    EXPECT_EQ(Text(CEnvelopeWindow::kRowDecay), "450");
    EXPECT_EQ(PaneOf(w, CEnvelopeWindow::kRowOn).GetValue(), 0);
    EXPECT_EQ(PaneOf<CEnvelopeView>(w, CEnvelopeWindow::kEnvelopeView).GetEnvelope().decay, 450);
    EventRecord down;
    down.what = keyDown;
    down.message = char_DownArrow;
    EXPECT_TRUE(w.HandleKeyPress(down));
    EXPECT_EQ(Text(CEnvelopeWindow::kRowDecay), "300");
    EXPECT_EQ(log.Count(CEnvelopeWindow::cmd_Changed), 0);

    host.Click(&w, CentreOf(PaneOf(w, CEnvelopeWindow::kCurveSwitch)));
    EXPECT_EQ(log.Count(CEnvelopeWindow::cmd_Changed), 1);
    EXPECT_EQ(Stored().newCurves, 1);
    PaneOf(w, CEnvelopeWindow::kVelocityMod).SetValue(-70);
    EXPECT_EQ(log.Count(CEnvelopeWindow::cmd_Changed), 2);
    EXPECT_EQ(Stored().velocityAmpMod, -70);
}

// Switching to one envelope for all sends one changed command, enables the global group and
// disables the row group.
TEST_F(EnvelopeEditorTest, RadioButtonsSwapTheEnabledGroup) {
    CEnvelopeWindow& w = OpenWith(3, ThreeRows);
    CommandLog& log = LogCommandsOf(w);
    PaneOf(w, CEnvelopeWindow::kOneForAllRadio).SetValue(1);
    EXPECT_TRUE(PaneOf(w, CEnvelopeWindow::kGlobalView).IsEnabled());
    EXPECT_FALSE(PaneOf(w, CEnvelopeWindow::kRowView).IsEnabled());
    EXPECT_EQ(log.Count(CEnvelopeWindow::cmd_Changed), 1);  // the button turning off sends nothing
    EXPECT_EQ(Stored().envelopes.oneForAll, 1);
    // With one envelope for all, the view draws the global one whatever row is shown.
    EXPECT_EQ(PaneOf<CEnvelopeView>(w, CEnvelopeWindow::kEnvelopeView).GetEnvelope().attack, 120);
}

// The table's selected row counts from 0 and the popup from 1, so row 1 selects item 2; row 50 is
// clamped to the last item, 3.
TEST_F(EnvelopeEditorTest, SelectedRowOfTheTableIsShownAndClamped) {
    CEnvelopeWindow& w = OpenWith(3, ThreeRows);
    SInt32 row = 1;
    app->ObeyCommand(cmd::SelectedRow, &row);
    EXPECT_EQ(PaneOf(w, CEnvelopeWindow::kRowPopup).GetValue(), 2);
    EXPECT_EQ(Text(CEnvelopeWindow::kRowDecay), "450");
    row = 0;
    app->ObeyCommand(cmd::SelectedRow, &row);
    EXPECT_EQ(PaneOf(w, CEnvelopeWindow::kRowPopup).GetValue(), 1);
    row = 50;
    app->ObeyCommand(cmd::SelectedRow, &row);
    EXPECT_EQ(PaneOf(w, CEnvelopeWindow::kRowPopup).GetValue(), 3);
}

// With no instrument the fields are disabled, but GetEnvelope still returns the values the window
// last showed.
TEST_F(EnvelopeEditorTest, NoInstrumentDisablesAndKeepsTheCopy) {
    CEnvelopeWindow& w = OpenWith(3, ThreeRows);
    app->ObeyCommand(cmd::NoCurrentInst, nullptr);
    EXPECT_FALSE(PaneOf(w, CEnvelopeWindow::kGlobalAttack).IsEnabled());
    EXPECT_FALSE(PaneOf(w, CEnvelopeWindow::kCurveSwitch).IsEnabled());
    auto copy = std::make_unique<EnvelopeWindowPacket>();
    w.GetEnvelope(copy.get());
    EXPECT_EQ(copy->envelopes.global.attack, 120);
    EXPECT_EQ(copy->velocityAmpMod, 40);
}

// With no rows the popup is empty; a global edit is stored and rows[0] keeps the 300 set by
// ThreeRows.
TEST_F(EnvelopeEditorTest, AnInstrumentWithoutRowsIsEditedSafely) {
    CEnvelopeWindow& w = OpenWith(0, ThreeRows);
    EXPECT_EQ(PaneOf<CIntegerPopupMenu>(w, CEnvelopeWindow::kRowPopup).CountMenuItems(), 0);
    EditField(w, CEnvelopeWindow::kGlobalDecay, "77");
    EXPECT_EQ(Stored().envelopes.global.decay, 77);
    EXPECT_EQ(Stored().envelopes.rows[0].decay, 300);
}

TEST_F(EnvelopeEditorTest, CloseBoxClosesTheEditorAndTheApplicationForgetsIt) {
    CEnvelopeWindow& w = OpenWith(2);
    host.CloseBox(&w);
    PP::RunDeferredWork();
    EXPECT_EQ(app->GetEnvelopeWindow(), nullptr);
}

// cmd_Close is handed to the logging commander behind the window, which counts it; the window
// stays and the application still holds it.
TEST_F(EnvelopeEditorTest, CloseCommandGoesToTheWindowBehind) {
    CEnvelopeWindow& w = OpenWith(2);
    CommandLog& log = LogCommandsOf(w);
    w.ProcessCommand(cmd_Close, nullptr);
    PP::RunDeferredWork();
    EXPECT_EQ(log.Count(cmd_Close), 1);
    EXPECT_EQ(app->GetEnvelopeWindow(), &w);
}

// --- The drawing ---

TEST(EnvelopeViewWidths, GrowWithTheRootOfTheTime) {
    // The width grows with the square root of time over 9900: 2475 is a quarter of 9900, whose
    // root is a half, so 80 gives 40; times above 9900 give the full width and negative ones give
    // 0.
    EXPECT_EQ(CEnvelopeView::TimeWidth(0, 80), 0);
    EXPECT_EQ(CEnvelopeView::TimeWidth(1, 80), 1);     // never 0 for a time above 0
    EXPECT_EQ(CEnvelopeView::TimeWidth(2475, 80), 40);  // a quarter of the time, half the width
    EXPECT_EQ(CEnvelopeView::TimeWidth(9900, 80), 80);
    EXPECT_EQ(CEnvelopeView::TimeWidth(20000, 80), 80);
    EXPECT_EQ(CEnvelopeView::TimeWidth(-5, 80), 0);  // a damaged record draws nothing
}

// One envelope for all with zero attack, hold and decay, sustain at half level and the longest
// release.
void NoRise(EnvelopeWindowPacket& p) {
    p.envelopes.oneForAll = 1;
    p.envelopes.global = TimeEnvelope{};
    p.envelopes.global.on = 1;
    p.envelopes.global.sustain = 50;
    p.envelopes.global.release = 9900;
}

TEST_F(EnvelopeEditorTest, WithoutAttackHoldAndDecayTheLineRisesStraightToTheSustain) {
    CEnvelopeWindow& w = OpenWith(1, NoRise);
    host.DrawPending();
    auto& view = PaneOf<CEnvelopeView>(w, CEnvelopeWindow::kEnvelopeView);
    Rect frame{};
    view.CalcPortFrameRect(frame);
    // seg is a quarter of what remains after the 100-pixel sustain; with release 9900 its line
    // takes a full seg. sustainY is halfway up the frame for sustain 50.
    const SInt16 h = static_cast<SInt16>(frame.bottom - frame.top), seg = static_cast<SInt16>((frame.right - frame.left - 100) / 4);
    const SInt16 sustainY = static_cast<SInt16>(frame.bottom - h / 2);
    bool rises = false, releases = false;
    for (const PP::DrawRecord& r : host.DrawLog()) {
        if (r.kind != PP::DrawRecord::Kind::Line) continue;
        // A vertical line from the bottom straight to the sustain level...
        rises |= r.from.h == frame.left && r.from.v == frame.bottom && r.to.h == frame.left && r.to.v == sustainY;
        // ...and, after 100 pixels of dashed sustain, one segment of release down to the bottom.
        releases |= r.from.v == sustainY && r.to.v == frame.bottom && r.to.h == frame.left + 100 + seg;
    }
    EXPECT_TRUE(rises);
    EXPECT_TRUE(releases);
    EXPECT_FALSE(PaneOf(w, CEnvelopeView::kOffText).IsVisible());
}

}  // namespace

namespace {

// A click on an empty spot activates the editor but leaves the target where it was; only a click
// into a field moves it.
TEST_F(EnvelopeEditorTest, ClickingTheEditorLeavesTypingInTheDocumentWindow) {
    CEnvelopeWindow& w = OpenWith(2);
    LCommander* target = LCommander::GetTarget();
    ASSERT_NE(target, nullptr);
    host.Click(&w, Point{200, 5});  // an empty spot of the editor
    EXPECT_TRUE(w.IsActive());
    EXPECT_EQ(LCommander::GetTarget(), target);
    // A click into one of its fields takes the typing.
    host.Click(&w, CentreOf(PaneOf(w, CEnvelopeWindow::kGlobalAttack)));
    EXPECT_EQ(LCommander::GetTarget(), &PaneOf<LEditText>(w, CEnvelopeWindow::kGlobalAttack));
}

}  // namespace
