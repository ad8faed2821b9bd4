// The tuning editor against a real instrument: the bend popup's items stand
// for item - 49 semitones, cents are checked against -2400..2400, rows are
// stepped without edits, and every other word of the record passes through.
#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/CTuningWindow.h"
#include "tests/app/editors/EditorFixture.h"

namespace {

// Checks the tuning editor against the tuning packet a real instrument stores. OpenWith writes a
// known packet through the instrument, then opens the window through the application's command.
// The packet holds bend 2, instrument tuning -15, the marker 4242 in a reserved word and row
// tunings of 100 cents per row. Stored reads the packet back, so each test compares what a pane
// shows or sends with what the instrument holds. Tests must call OpenWith first, because inst and
// window are set only there.
class TuningEditorTest : public EditorsTest {
protected:
    CTuningWindow& OpenWith(int rows) {
        inst = &StartWithInstrument(rows);
        auto packet = std::make_unique<TuningPacket>();
        inst->GetTuning(packet.get());
        packet->bendRange = 2;
        packet->instTuning = -15;
        packet->reserved[2] = 4242;
        // Row r gets 100 × (r + 1) cents, so three rows hold 100, 200 and 300, the texts the
        // row-stepping test expects.
        for (int r = 0; r < rows; ++r) packet->sampleTuning[r] = 100 * (r + 1);
        inst->SetTuning(packet.get());
        app->ObeyCommand(cmd::CurrentInstActive, inst);
        window = dynamic_cast<CTuningWindow*>(Open(cmd::OpenTuningWindow, &DorvuApp::GetTuningWindow));
        EXPECT_NE(window, nullptr);
        return *window;
    }
    TuningPacket Stored() const {
        auto packet = std::make_unique<TuningPacket>();
        inst->GetTuning(packet.get());
        return *packet;
    }
    DRInst* inst = nullptr;
    CTuningWindow* window = nullptr;
};

TEST_F(TuningEditorTest, BendItemsStandForItemMinus49Semitones) {
    CTuningWindow& w = OpenWith(3);
    // Bend 2 shows as item 51 (2 + 49); item 49 then stores 0 and item 1 stores 1 - 49 = -48.
    EXPECT_EQ(PaneOf(w, CTuningWindow::kBendPopup).GetValue(), 51);
    EXPECT_EQ(PaneText(PaneOf(w, CTuningWindow::kInstTuning)), "-15");
    PaneOf(w, CTuningWindow::kBendPopup).SetValue(49);
    EXPECT_EQ(Stored().bendRange, 0);
    PaneOf(w, CTuningWindow::kBendPopup).SetValue(1);
    // bendRange is read through SInt8 so that the stored byte compares as -48.
    EXPECT_EQ(static_cast<SInt8>(Stored().bendRange), -48);
}

TEST_F(TuningEditorTest, CentsAreCheckedAgainstTheirRange) {
    const struct {
        PaneIDT field;
        const char* typed;
        bool accepted;
    } cases[] = {
        {CTuningWindow::kInstTuning, "-2400", true},  {CTuningWindow::kInstTuning, "2400", true},
        {CTuningWindow::kInstTuning, "-2401", false}, {CTuningWindow::kRowTuning, "2401", false},
        {CTuningWindow::kRowTuning, "-2400", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case reopens on a fresh start and ends with Quit, so no case sees another case's
        // edit or alert.
        CTuningWindow& w = OpenWith(3);
        host.ClearRecords();
        EditField(w, c.field, c.typed);
        const TuningPacket stored = Stored();
        const SInt32 value = c.field == CTuningWindow::kInstTuning ? stored.instTuning : stored.sampleTuning[0];
        const SInt32 before = c.field == CTuningWindow::kInstTuning ? -15 : 100;
        EXPECT_EQ(value, c.accepted ? std::stoi(c.typed) : before);
        // A rejected entry leaves the stored value as it was (-15, or row one's 100) but resets
        // the field's text to 0; the boundary values -2400 and 2400 are accepted.
        EXPECT_EQ(PaneText(PaneOf(w, c.field)), c.accepted ? c.typed : "0");
        EXPECT_EQ(Alerts(), c.accepted ? std::vector<std::string>{}
                                       : std::vector<std::string>{"Pitch adjust must be between -2400 and 2400"});
        Quit();
    }
}

TEST_F(TuningEditorTest, SteppingRowsSendsNoEditAndFieldsSendOne) {
    CTuningWindow& w = OpenWith(3);
    CommandLog& log = LogCommandsOf(w);
    EventRecord up;
    up.what = keyDown;
    up.message = char_UpArrow;
    w.HandleKeyPress(up);
    // The up arrow steps from row 1 to row 2, whose 200 cents now show; item 3 of the row popup
    // then shows row 3's 300.
    EXPECT_EQ(PaneText(PaneOf(w, CTuningWindow::kRowTuning)), "200");
    PaneOf(w, CTuningWindow::kRowPopup).SetValue(3);
    EXPECT_EQ(PaneText(PaneOf(w, CTuningWindow::kRowTuning)), "300");
    SInt32 row = 0;
    app->ObeyCommand(cmd::SelectedRow, &row);
    // Row 0 sent from the application becomes item 1 of the row popup, so the row field edited
    // next writes sampleTuning[0].
    EXPECT_EQ(PaneOf(w, CTuningWindow::kRowPopup).GetValue(), 1);
    EXPECT_EQ(log.Count(cmd::TuningEdited), 0);
    EditField(w, CTuningWindow::kRowTuning, "-50");
    EXPECT_EQ(log.Count(cmd::TuningEdited), 1);
    PaneOf(w, CTuningWindow::kBendPopup).SetValue(60);
    EXPECT_EQ(log.Count(cmd::TuningEdited), 2);
    const TuningPacket stored = Stored();
    EXPECT_EQ(stored.sampleTuning[0], -50);
    // Item 60 stands for 60 - 49 = 11 semitones; the reserved 4242 and the row count 3 survive
    // both edits.
    EXPECT_EQ(stored.bendRange, 11);
    EXPECT_EQ(stored.reserved[2], 4242);
    EXPECT_EQ(stored.rowCount, 3);
}

TEST_F(TuningEditorTest, AnInstrumentWithoutRowsKeepsItsRowCountWord) {
    CTuningWindow& w = OpenWith(0);
    EXPECT_EQ(PaneOf<CIntegerPopupMenu>(w, CTuningWindow::kRowPopup).CountMenuItems(), 0);
    EditField(w, CTuningWindow::kInstTuning, "25");
    auto out = std::make_unique<TuningPacket>();
    w.GetTuning(out.get());
    EXPECT_EQ(out->instTuning, 25);
    EXPECT_EQ(out->rowCount, 0);  // no row "-1" is written over the word before the rows
}

}  // namespace
