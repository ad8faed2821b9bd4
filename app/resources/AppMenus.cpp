#include "app/resources/AppMenus.h"

#include "app/AppCommands.h"
#include "platform/powerplant/LMenuBar.h"

#include <string>
#include <vector>

namespace {

struct ItemEntry {
    std::string text;  // "-" is a separator
    CommandT command;
    char key;
    SInt16 submenu = 0;  // not 0: the item opens this submenu (and has no command)
};

struct MenuEntry {
    SInt16 id;
    const char* title;
    std::vector<ItemEntry> items;
    bool submenu = false;
};

// Items "<text>1", "<text>2" ... for a run of commands; the first may have a key.
std::vector<ItemEntry> Numbered(const std::string& text, std::vector<CommandT> commands, char firstKey = 0) {
    std::vector<ItemEntry> items;
    for (std::size_t i = 0; i < commands.size(); ++i)
        items.push_back({text + std::to_string(i + 1), commands[i], i == 0 ? firstKey : '\0'});
    return items;
}

std::vector<CommandT> Run(CommandT first, CommandT last) {
    std::vector<CommandT> commands;
    for (CommandT c = first; c <= last; ++c) commands.push_back(c);
    return commands;
}

// The File menu's last two items are the classic Quit; Initialize removes
// them on systems whose application menu holds Quit (as ours does). Page
// Setup is not offered: paper and orientation are chosen in Print's dialog.
//
// The row commands act on the selected row of the front table; the items of
// Edit > Sort Rows By take the names of the front table's column heads.
const std::vector<MenuEntry>& Menus() {
    static const std::vector<MenuEntry> menus = {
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
          {"Print…", cmd_Print, 'P'},
          {"-", 0, 0},
          {"Quit", cmd_Quit, 0}}},
        {kEditMenuID, "Edit",
         {{"Undo", cmd_Undo, 'Z'},
          {"-", 0, 0},
          {"Cut", cmd_Cut, 'X'},
          {"Copy", cmd_Copy, 'C'},
          {"Paste", cmd_Paste, 'V'},
          {"Clear", cmd_Clear, 0},
          {"Select All", cmd_SelectAll, 'A'},
          {"-", 0, 0},
          {"Insert Row", cmd::InsertRow, '='},
          {"Delete Row", cmd::DeleteRow, '-'},
          {"Add Rows…", cmd::AddRows, 0},
          {"Delete Rows Without a File…", cmd::DeleteRowsWithoutFile, 0},
          {"-", 0, 0},
          {"Sort Rows By", 0, 0, kSortSubmenuID}}},
        {kInstrumentMenuID, "Instrument",
         {{"Quick Set…", cmd::OpenQuickSet, 0},
          {"Normalise Levels", cmd::NormaliseLevels, 0},
          {"-", 0, 0},
          {"Copy Envelope to All Rows", cmd::CopyEnvelopeToRows, 0},
          {"Copy Tuning to All Rows", cmd::CopyTuningToRows, 0},
          {"-", 0, 0},
          {"Open Instrument of Selected Row", cmd::OpenDocumentFile, 0}}},
        {kPlayMenuID, "Play",
         {{"Play Instrument", cmd::PlayInst, 'R'},
          {"Play Instrument on Channel", 0, 0, kPlayChannelSubmenuID},
          {"Play Bank", cmd::PlayBank, 'B'},
          {"Stop", cmd::StopPlaying, '.'},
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
        {kMidiMenuID, "MIDI", Numbered("Test Scale Channel ", Run(cmd::TestScaleChannel1, cmd::TestScaleChannel16), 'T')},
        {kHelpMenuID, "Help", {{"Dorvu Manual", cmd::OpenManual, '?'}, {"Dorvu Web Site", cmd::OpenWebPage, 0}}},
        {kSortSubmenuID, "Sort Rows By", Numbered("Column ", [] {
             std::vector<CommandT> sorts = Run(cmd::SortColumn1, cmd::SortColumn9);
             sorts.push_back(cmd::SortColumn10);  // column 10 has a number of its own
             return sorts;
         }()), true},
        {kPlayChannelSubmenuID, "Play Instrument on Channel",
         Numbered("Channel ", Run(cmd::PlayInstChannel1, cmd::PlayInstChannel16)), true},
    };
    return menus;
}

}  // namespace

std::unique_ptr<LMenuBar> MakeAppMenuBar() {
    auto bar = std::make_unique<LMenuBar>();
    for (const MenuEntry& entry : Menus()) {
        auto menu = std::make_unique<LMenu>(entry.id, entry.title);
        for (const ItemEntry& item : entry.items) {
            if (item.submenu != 0)
                menu->InsertSubmenu(item.text, item.submenu);
            else
                menu->InsertCommand(item.text, item.command, -1, item.key);
        }
        bar->InstallMenu(std::move(menu), entry.submenu);
    }
    return bar;
}
