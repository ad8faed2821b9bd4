// The filter and LFO editors against a real instrument: flags read back as
// 0 or 1, values beyond a knob's range come back clamped, the words without
// a control pass through, and only user changes send the changed command.
#include "app/editors/CFilterWindow.h"
#include "app/editors/CLFOWindow.h"
#include "app/editors/CTextControl.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"
#include "tests/app/editors/EditorFixture.h"

namespace {

class FilterLFOTest : public EditorsTest {};

// on 5 reads back as 1, cutoff 50000 and key tracking -300 come back clamped to 48000 and -250,
// the in-range resonance and gain are kept, and the reserved words pass through GetFilter
// unchanged.
TEST_F(FilterLFOTest, FilterShowsClampsAndPassesThrough) {
    DRInst& inst = StartWithInstrument(2);
    FilterPacket record;
    record.on = 5;
    record.cutoff = 50000;
    record.resonance = 30;
    record.keyTracking = -300;
    record.gain = 12;
    for (int i = 0; i < 6; ++i) record.reserved[i] = 1000 + i;
    inst.SetFilter(&record);
    app->ObeyCommand(cmd::CurrentInstActive, &inst);
    auto* w = dynamic_cast<CFilterWindow*>(Open(cmd::OpenFilterWindow, &DorvuApp::GetFilterWindow));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PaneOf(*w, CFilterWindow::kOnBox).GetValue(), 1);
    EXPECT_EQ(PaneOf(*w, CFilterWindow::kCutoff).GetValue(), 48000);
    EXPECT_EQ(PaneOf(*w, CFilterWindow::kKeyTracking).GetValue(), -250);
    EXPECT_EQ(PaneText(PaneOf(*w, 33)), "48000");  // the number field under the cutoff knob

    FilterPacket out;
    w->GetFilter(&out);
    EXPECT_EQ(out.on, 1);
    EXPECT_EQ(out.cutoff, 48000);
    EXPECT_EQ(out.resonance, 30);
    EXPECT_EQ(out.keyTracking, -250);
    EXPECT_EQ(out.gain, 12);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out.reserved[i], 1000 + i);
}

// 0x80 reads back as on = 1 and a rate of 0, below the knob's minimum, comes back as 1; depth,
// share and reserved words are kept.
TEST_F(FilterLFOTest, LFOShowsClampsAndPassesThrough) {
    DRInst& inst = StartWithInstrument(2);
    LFOPacket record;
    record.on = 0x80;
    record.rate = 0;
    record.pitchDepth = -40;
    record.modWheelShare = 77;
    for (int i = 0; i < 5; ++i) record.reserved[i] = -7 - i;
    inst.SetLFO(&record);
    app->ObeyCommand(cmd::CurrentInstActive, &inst);
    auto* w = dynamic_cast<CLFOWindow*>(Open(cmd::OpenLFOWindow, &DorvuApp::GetLFOWindow));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PaneOf(*w, CLFOWindow::kRate).GetValue(), 1);
    LFOPacket out;
    w->GetLFO(&out);
    EXPECT_EQ(out.on, 1);
    EXPECT_EQ(out.rate, 1);
    EXPECT_EQ(out.pitchDepth, -40);
    EXPECT_EQ(out.modWheelShare, 77);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out.reserved[i], -7 - i);
}

// Each editor: filling sends nothing; each user change sends one changed
// command, and the instrument then holds the new value.
TEST_F(FilterLFOTest, EachUserChangeSendsOneChangedCommand) {
    // stored reads the edited word back from the instrument, to check that the change reached it.
    DRInst& inst = StartWithInstrument(2);
    struct Editor {
        CommandT open;
        LWindow* (DorvuApp::*get)() const;
        CommandT changed;
        PaneIDT knob;
        SInt32 value;
        SInt32 (*stored)(DRInst&);
    } editors[] = {
        {cmd::OpenFilterWindow, &DorvuApp::GetFilterWindow, cmd::FilterEdited, CFilterWindow::kResonance, 64,
         [](DRInst& i) { FilterPacket p; i.GetFilter(&p); return p.resonance; }},
        {cmd::OpenLFOWindow, &DorvuApp::GetLFOWindow, cmd::LFOEdited, CLFOWindow::kFilterDepth, -33,
         [](DRInst& i) { LFOPacket p; i.GetLFO(&p); return p.filterDepth; }},
    };
    for (const Editor& e : editors) {
        SCOPED_TRACE(e.changed);
        LWindow* w = Open(e.open, e.get);
        ASSERT_NE(w, nullptr);
        CommandLog& log = LogCommandsOf(*w);
        // The refill comes after logging starts, so the zero count shows that filling sends no
        // changed command.
        app->ObeyCommand(cmd::CurrentInstActive, &inst);  // a refill
        w->SetSuperCommander(&log);
        EXPECT_EQ(log.Count(e.changed), 0);
        PaneOf(*w, e.knob).SetValue(e.value);
        EXPECT_EQ(log.Count(e.changed), 1);
        EXPECT_EQ(e.stored(inst), e.value);
        Rect box{};
        // The click lands 8 pixels down and 12 across from the group box's top-left corner, on the
        // on/off title, and counts as a second user change.
        PaneOf(*w, 16).CalcPortFrameRect(box);
        host.Click(w, Point{static_cast<SInt16>(box.top + 8), static_cast<SInt16>(box.left + 12)});  // its on/off title
        EXPECT_EQ(log.Count(e.changed), 2);
        // The log is dropped before the next editor opens, so each count starts at 0.
        DropCommandLog();
    }
}

// After the current instrument's window goes there is no instrument, so the editor opens with its
// controls disabled and the application as its super commander.
TEST_F(FilterLFOTest, WithoutAnInstrumentTheEditorIsDisabledAndTalksToTheApplication) {
    Start();
    app->ObeyCommand(cmd::InstWindowGoing, app->GetCurrentInst());  // the current instrument's window goes
    LWindow* w = Open(cmd::OpenFilterWindow, &DorvuApp::GetFilterWindow);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(PaneOf(*w, CFilterWindow::kCutoff).IsEnabled());
    EXPECT_EQ(w->GetSuperCommander(), app.get());
}

}  // namespace
