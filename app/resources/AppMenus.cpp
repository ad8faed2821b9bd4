#include "app/resources/AppMenus.h"

#include "app/AppCommands.h"
#include "platform/powerplant/LMenuBar.h"

#include <string>

namespace {

struct ItemEntry {
    const char* text;  // "-" is a separator
    CommandT command;
    char key;
};

struct MenuEntry {
    SInt16 id;
    const char* title;
    std::initializer_list<ItemEntry> items;
};

// File items 13 and 14 are the classic Quit; Initialize removes them on
// systems whose application menu holds Quit (as ours does).
const MenuEntry kMenus[] = {
    {kAppMenuID, "Dorvu",
     {{"About Dorvu", cmd_About, 0}, {"-", 0, 0}, {"Preferences…", cmd::OpenPrefsDialog, ','}, {"-", 0, 0},
      {"Quit Dorvu", cmd_Quit, 'Q'}}},
    {kFileMenuID, "File",
     {{"New Instrument", cmd::NewInstrument, 'N'},
      {"New Bank", cmd::NewBank, 0},
      {"Open…", cmd_Open, 'O'},
      {"-", 0, 0},
      {"Close", cmd_Close, 'W'},
      {"Save", cmd_Save, 'S'},
      {"Save As…", cmd_SaveAs, 0},
      {"Revert", cmd_Revert, 0},
      {"Import SampleCell Instrument…", cmd::ImportSampleCell, 0},
      {"Import File…", cmd::ImportAnyFile, 'I'},
      {"Page Setup…", cmd_PageSetup, 0},
      {"Print…", cmd_Print, 'P'},
      {"-", 0, 0},
      {"Quit", cmd_Quit, 0}}},
    {kEditMenuID, "Edit",
     {{"Undo", cmd_Undo, 'Z'}, {"-", 0, 0}, {"Cut", cmd_Cut, 'X'}, {"Copy", cmd_Copy, 'C'},
      {"Paste", cmd_Paste, 'V'}, {"Clear", cmd_Clear, 0}, {"Select All", cmd_SelectAll, 'A'}}},
    {kPlayMenuID, "Play",
     {{"Stop", cmd::StopPlaying, '.'},
      {"Reset Voices", cmd::ResetVoices, 0},
      {"-", 0, 0},
      {"Save Output", cmd::ToggleSaveOutput, 0},
      {"Wait for MIDI Start", cmd::ToggleMidiWait, 0},
      {"Record Output 1", cmd::RecordPair1, 0},
      {"Record Output 2", cmd::RecordPair1 + 1, 0},
      {"Record Output 3", cmd::RecordPair1 + 2, 0},
      {"Record Output 4", cmd::RecordPair4, 0},
      {"Record All Outputs", cmd::RecordAllPairs, 0}}},
    {kWindowMenuID, "Window",
     {{"Amplitude Envelope", cmd::OpenEnvelopeWindow, 'E'},
      {"Filter", cmd::OpenFilterWindow, 0},
      {"LFO", cmd::OpenLFOWindow, 0},
      {"Tuning", cmd::OpenTuningWindow, 0},
      {"Keyboard", cmd::OpenKeyboardWindow, 'K'},
      {"MIDI Input", cmd::OpenMidiInputWindow, 0},
      {"-", 0, 0}}},
    {kMidiMenuID, "MIDI", {}},  // the test scales, one per channel: added below
    {kHelpMenuID, "Help", {{"Dorvu Manual", cmd::OpenManual, '?'}, {"Dorvu Web Site", cmd::OpenWebPage, 0}}},
};

}  // namespace

std::unique_ptr<LMenuBar> MakeAppMenuBar() {
    auto bar = std::make_unique<LMenuBar>();
    for (const MenuEntry& entry : kMenus) {
        auto menu = std::make_unique<LMenu>(entry.id, entry.title);
        for (const ItemEntry& item : entry.items) menu->InsertCommand(item.text, item.command, -1, item.key);
        if (entry.id == kMidiMenuID) {
            for (CommandT c = cmd::TestScaleChannel1; c <= cmd::TestScaleChannel16; ++c)
                menu->InsertCommand("Test Scale Channel " + std::to_string(c - cmd::TestScaleChannel1 + 1), c, -1,
                                    c == cmd::TestScaleChannel1 ? 'T' : 0);
        }
        bar->InstallMenu(std::move(menu));
    }
    return bar;
}
