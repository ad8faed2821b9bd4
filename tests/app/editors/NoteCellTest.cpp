// A note cell of the instrument table follows a MIDI keyboard: while the cell
// is edited, the key of the last note-on the application's engine took in
// becomes its value, once; keys played before the edit began do not count.
#include <string>

#include "app/editors/DRInstWindow.h"
#include "app/editors/LDREditText.h"
#include "engine/CDRE.h"
#include "platform/powerplant/LDocument.h"
#include "tests/app/editors/EditorFixture.h"

namespace {

std::string TextOf(const LPane& pane) {
    Str255 text;
    pane.GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST_F(EditorsTest, ANoteCellTakesTheKeyPlayedIntoTheApplicationsEngine) {
    DRInst& inst = StartWithInstrument(1);
    auto* window = dynamic_cast<DRInstWindow*>(inst.GetWindow());
    ASSERT_NE(window, nullptr);
    inst.SetSndFile(0, SpecFor("a.aif"));  // a row with a file: its cells take edits
    inst.SetResNum(0, kResNumAIFF);
    window->UpdateRow(0);
    window->Select();
    auto* low = dynamic_cast<LDREditText*>(window->GetCellPane(0, 3));
    ASSERT_NE(low, nullptr);
    low->SetNoteEntry(true);  // as with CoreMIDI running

    const auto play = [this](UInt8 key) {
        DorvuMIDIPacket on{0x90, key, 100, 0, 0};
        Engine().ProcessPacket(&on);
    };
    play(40);  // before the edit: does not count
    host.Click(window, CentreOf(*low));
    ASSERT_TRUE(low == dynamic_cast<LPane*>(LCommander::GetTarget()));
    host.RunIdle();
    EXPECT_NE(inst.GetLoNote(0), 40);

    play(60);
    host.RunIdle();
    EXPECT_EQ(inst.GetLoNote(0), 60);
    EXPECT_EQ(TextOf(*low), "C4");  // shown as a note name, middle C 60 by default

    inst.SetLoNote(0, 50);  // taken once: the same key is not entered again
    host.RunIdle();
    EXPECT_EQ(inst.GetLoNote(0), 50);
    LCommander::SwitchTarget(window);
}

}  // namespace
