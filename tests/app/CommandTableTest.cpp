// Every command a user starts, as the command table lists them, is an item of
// the application's own menu bar (its submenus included) or a control of one
// of its windows; each menu item is enabled exactly when its rule says, and
// choosing it reaches the command's handler.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/AppCommands.h"
#include "app/editors/DRDocWindow.h"
#include "engine/CDRE.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/UDesktop.h"

namespace {

// What is in front when the menus open.
struct Situation {
    // SCOPED_TRACE shows this name, so a failure says which situation it came from; Enter applies
    // the flags that follow.
    const char* name;
    bool bank = false;        // a bank window in front, else an instrument window
    bool rowSelected = false; // its row 0 is selected
    bool oneRow = false;      // its table is cut to one row
    // Enter writes this straight into the engine's ready flag without starting anything; the items
    // that need playing follow that flag.
    bool engineReady = false;
    bool saveOutput = false;
};

// Flags that are not listed stay false. For example, {"an instrument while playing", false, false,
// false, true} sets only engineReady, the fourth flag.
const Situation kSituations[] = {
    {"an instrument"},
    {"an instrument with a selected row", false, true},
    {"a one-row instrument with its row selected", false, true, true},
    {"a bank", true},
    {"a bank with a selected row", true, true},
    {"an instrument while playing", false, false, false, true},
    {"an instrument with Save Output on", false, false, false, false, true},
};

using Rule = std::function<bool(const Situation&)>;
// Each rule says whether an item should be enabled in a situation; the tests compare it with the
// enabled state the opened menus actually report.
const Rule kAlways = [](const Situation&) { return true; };
const Rule kInstrument = [](const Situation& s) { return !s.bank; };
const Rule kBank = [](const Situation& s) { return s.bank; };
const Rule kBankRow = [](const Situation& s) { return s.bank && s.rowSelected; };
const Rule kPlaying = [](const Situation& s) { return s.engineReady; };
const Rule kSaveOutput = [](const Situation& s) { return s.saveOutput; };

// The command table's commands that a user starts from a menu, with their enabling rules.
struct MenuCommand {
    CommandT command;
    const char* what;
    Rule enabled;
};

// The fixed commands come first, then the numbered ranges are added. Each range loop walks every
// command number from its first to its last, so the numbers in between are checked as well.
std::vector<MenuCommand> MenuCommands() {
    std::vector<MenuCommand> table = {
        {cmd_About, "About", kAlways},
        {cmd::OpenPrefsDialog, "preferences dialog", kAlways},
        {cmd_Quit, "Quit", kAlways},
        {cmd::NewInstrument, "new instrument", kAlways},
        {cmd::NewBank, "new bank", kAlways},
        {cmd_Open, "open", kAlways},
        {cmd_Close, "close", kAlways},
        {cmd_Save, "save (a new document has no file yet)", kAlways},
        {cmd_SaveAs, "save as", kAlways},
        {cmd::ImportSampleCell, "import a SampleCell instrument", kAlways},
        {cmd::ImportAnyFile, "import a file", kAlways},
        {cmd_Print, "print", kAlways},
        {cmd_Cut, "cut a row", [](const Situation& s) { return s.rowSelected; }},
        {cmd_Copy, "copy a row", [](const Situation& s) { return s.rowSelected; }},
        {cmd_Clear, "clear a row", [](const Situation& s) { return s.rowSelected; }},
        {cmd::InsertRow, "insert a row", [](const Situation& s) { return s.rowSelected; }},
        {cmd::DeleteRow, "delete a row", [](const Situation& s) { return s.rowSelected && !s.oneRow; }},
        {cmd::AddRows, "add rows", kAlways},
        {cmd::DeleteRowsWithoutFile, "delete the rows without a file", [](const Situation& s) { return !s.oneRow; }},
        {cmd::OpenQuickSet, "quick-set dialog", kInstrument},
        {cmd::NormaliseLevels, "normalise the levels", kInstrument},
        {cmd::CopyEnvelopeToRows, "copy the envelope to all rows", kInstrument},
        {cmd::CopyTuningToRows, "copy the tuning to all samples", kInstrument},
        {cmd::OpenDocumentFile, "open a bank row's instrument", kBankRow},
        {cmd::PlayInst, "play the instrument", kInstrument},
        {cmd::PlayBank, "play the bank", kBank},
        {cmd::StopPlaying, "stop playing", kPlaying},
        {cmd::ResetVoices, "reset the voices", kPlaying},
        {cmd::ToggleSaveOutput, "Save Output", kAlways},
        {cmd::ToggleMidiWait, "wait for MIDI start", kSaveOutput},
        {cmd::RecordAllPairs, "record all output pairs", kSaveOutput},
        {cmd::OpenEnvelopeWindow, "amplitude envelope window", kAlways},
        {cmd::OpenFilterWindow, "filter window", kAlways},
        {cmd::OpenLFOWindow, "LFO window", kAlways},
        {cmd::OpenTuningWindow, "tuning window", kAlways},
        {cmd::OpenKeyboardWindow, "keyboard window", kAlways},
        {cmd::OpenMidiInputWindow, "MIDI input window", kAlways},
        {cmd::OpenManual, "manual", kAlways},
        {cmd::OpenWebPage, "web page", kAlways},
    };
    for (CommandT c = cmd::PlayInstChannel1; c <= cmd::PlayInstChannel16; ++c)
        table.push_back({c, "play the instrument on a channel", kInstrument});
    for (CommandT c = cmd::TestScaleChannel1; c <= cmd::TestScaleChannel16; ++c)
        table.push_back({c, "test scale", kPlaying});
    for (CommandT c = cmd::RecordPair1; c <= cmd::RecordPair4; ++c)
        table.push_back({c, "record an output pair", kSaveOutput});
    // Sorting: the instrument has ten columns to sort by, the bank eight.
    for (CommandT c = cmd::SortColumn1; c <= cmd::SortColumn9; ++c)
        table.push_back({c, "sort by a column", c - cmd::SortColumn1 < 8 ? kAlways : kInstrument});
    // The ninth column fails c - SortColumn1 < 8, so it is instrument-only. The tenth is
    // instrument-only too, because the bank sorts by eight columns.
    table.push_back({cmd::SortColumn10, "sort by the tenth column", kInstrument});
    return table;
}

// The menu ID and the 1-based item number are the pair that host.ChooseMenuItem takes.
struct FoundItem {
    PP::MenuItemSpec item;
    SInt16 menuID = 0;
    SInt16 number = 0;
};

// Scans the menus in order and returns the first item carrying the command, numbering items from
// 1. It returns nullopt when no menu holds the command.
std::optional<FoundItem> FindItem(const std::vector<PP::MenuSpec>& menus, CommandT command) {
    for (const PP::MenuSpec& menu : menus)
        for (std::size_t i = 0; i < menu.items.size(); ++i)
            if (menu.items[i].command == command)
                return FoundItem{menu.items[i], menu.menuID, static_cast<SInt16>(i + 1)};
    return std::nullopt;
}

// The items of the submenu that an item of menuID opens.
std::vector<PP::MenuItemSpec> SubmenuItems(const std::vector<PP::MenuSpec>& menus, SInt16 submenuID) {
    // Returns a copy of the first menu with that ID. It returns an empty list when the ID names no
    // menu, so a comparison of names then fails without crashing.
    for (const PP::MenuSpec& menu : menus)
        if (menu.menuID == submenuID) return menu.items;
    return {};
}

class CommandTableTest : public AppFixture {
protected:
    // Takes the last document in the list as the one in front. It returns null when that document
    // is not an LSingleDoc or its window is not a DRDocWindow.
    DRDocWindow* FrontTable() {
        auto* doc = dynamic_cast<LSingleDoc*>(LDocument::GetDocumentList().back());
        return doc != nullptr ? dynamic_cast<DRDocWindow*>(doc->GetWindow()) : nullptr;
    }

    // Builds the situation from a fresh start of the application.
    DRDocWindow* Enter(const Situation& s) {
        // Quits any earlier application first, so each situation starts from the untitled
        // instrument that a fresh start makes, with nothing left over from the situation before.
        Quit();
        Start();
        if (s.bank) app->ProcessCommand(cmd::NewBank);
        DRDocWindow* table = FrontTable();
        if (table == nullptr) return nullptr;
        LCommander::SwitchTarget(table);
        // Asks to take away as many rows as the table has. The rules for this situation expect one
        // row to remain, which turns DeleteRow and DeleteRowsWithoutFile off.
        if (s.oneRow) table->ChangeNumRows(-table->GetNumRows());
        if (s.rowSelected) table->SelectRow(0);
        // Both flags are set after the documents are made, so the menus opened next see them.
        Engine().ready = s.engineReady ? 1 : 0;
        Prefs().saveOutput = s.saveOutput ? 1 : 0;
        return table;
    }
};

TEST_F(CommandTableTest, EveryUserCommandIsAMenuItemEnabledByItsRule) {
    const std::vector<MenuCommand> table = MenuCommands();
    for (const Situation& s : kSituations) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(Enter(s), nullptr);
        // The menus are opened afresh for each situation, so every item's enabled state reflects
        // the target and the flags that Enter just set.
        const std::vector<PP::MenuSpec> menus = host.OpenMenus();
        for (const MenuCommand& c : table) {
            const std::optional<FoundItem> found = FindItem(menus, c.command);
            // A missing command ends the whole test here; a wrong enabled state is only reported,
            // and checking goes on.
            ASSERT_TRUE(found.has_value()) << c.command << " (" << c.what << ") is on no menu";
            EXPECT_EQ(found->item.enabled, c.enabled(s)) << c.command << " " << c.what << ": " << found->item.text;
        }
        // Clears the flag Enter set, since no engine was actually started behind it.
        Engine().ready = 0;  // nothing plays: the engine is not started
    }
}

TEST_F(CommandTableTest, SubmenusFollowTheFrontDocument) {
    // The sort items are named as the front table's column heads.
    ASSERT_NE(Enter(kSituations[0]), nullptr);
    std::vector<PP::MenuSpec> menus = host.OpenMenus();
    // With enabledOnly, disabled items are left out. The sort submenu lists only the front table's
    // columns as enabled, so the names compared are exactly those columns.
    const auto names = [](const std::vector<PP::MenuItemSpec>& items, bool enabledOnly) {
        std::vector<std::string> texts;
        for (const PP::MenuItemSpec& i : items)
            if (i.enabled || !enabledOnly) texts.push_back(i.text);
        return texts;
    };
    // The Sort Rows By item opens a submenu rather than sending a command, so it is found by its
    // text.
    const std::optional<FoundItem> sortBy = [&]() -> std::optional<FoundItem> {
        for (const PP::MenuSpec& menu : menus)
            for (std::size_t i = 0; i < menu.items.size(); ++i)
                if (menu.items[i].text == "Sort Rows By")
                    return FoundItem{menu.items[i], menu.menuID, static_cast<SInt16>(i + 1)};
        return std::nullopt;
    }();
    ASSERT_TRUE(sortBy.has_value());
    EXPECT_EQ(names(SubmenuItems(menus, sortBy->item.submenuID), true),
              (std::vector<std::string>{"Sample", "Kind", "Low", "High", "Root", "Pan", "Vel lo", "Vel hi", "Group",
                                        "Level"}));
    // The submenu ID found with the instrument in front is used again after a fresh start with a
    // bank in front. The test therefore relies on that ID staying the same across starts.
    ASSERT_NE(Enter(kSituations[3]), nullptr);
    menus = host.OpenMenus();
    EXPECT_EQ(names(SubmenuItems(menus, sortBy->item.submenuID), true),
              (std::vector<std::string>{"Instrument", "Channel", "Output", "Level", "Pan", "Transpose", "Patch",
                                        "Bank"}));
    // With the bank in front the instrument's play items are off, the submenu's item too.
    const std::optional<FoundItem> channel5 = FindItem(menus, cmd::PlayInstChannel1 + 4);
    ASSERT_TRUE(channel5.has_value());
    // The item whose submenu holds the channel items is the one found here; with a bank in front
    // it must be off.
    for (const PP::MenuSpec& menu : menus)
        for (const PP::MenuItemSpec& item : menu.items)
            if (item.submenuID == channel5->menuID) {
                EXPECT_FALSE(item.enabled) << item.text;
            }

    // The play-on-channel items mark the channel the instrument plays on.
    ASSERT_NE(Enter(kSituations[0]), nullptr);
    // Right after Enter, the last document is the untitled instrument that the start made.
    DRInst* inst = dynamic_cast<DRInst*>(LDocument::GetDocumentList().back());
    ASSERT_NE(inst, nullptr);
    menus = host.OpenMenus();
    // A new instrument plays on channel 1, so that item carries the check mark.
    EXPECT_TRUE(FindItem(menus, cmd::PlayInstChannel1)->item.checked);
    // channel5 was found while the bank was in front; its menu ID and number are used again here,
    // which again relies on the menus being the same after a fresh start.
    host.ChooseMenuItem(channel5->menuID, channel5->number);
    EXPECT_EQ(inst->GetPlayChannel(), 5);
    menus = host.OpenMenus();
    EXPECT_FALSE(FindItem(menus, cmd::PlayInstChannel1)->item.checked);
    EXPECT_TRUE(FindItem(menus, cmd::PlayInstChannel1 + 4)->item.checked);
}

TEST_F(CommandTableTest, ChosenRowItemsReachTheTable) {
    ASSERT_NE(Enter(kSituations[0]), nullptr);
    // ASSERT_TRUE inside the lambda returns only from the lambda, so a missing item skips that
    // choice and the test goes on.
    const auto choose = [&](CommandT command) {
        const std::optional<FoundItem> found = FindItem(host.OpenMenus(), command);
        ASSERT_TRUE(found.has_value()) << command;
        host.ChooseMenuItem(found->menuID, found->number);
    };
    DRDocWindow* table = FrontTable();
    DRDoc* doc = table->GetDocument();

    // A new instrument grows past its first 16 rows.
    host.ScriptOneString("20");
    // The scripted answer of 20 to the add-rows question gives 16 + 20 = 36 rows, in both the
    // document and its table.
    choose(cmd::AddRows);
    EXPECT_EQ(doc->GetNumRows(), 36);
    EXPECT_EQ(table->GetNumRows(), 36);

    // Inserting at the selected row 3 pushes it down, so the selection moves to 4. DeleteRow then
    // removes a row again, bringing the count back to 36.
    table->SelectRow(3);
    choose(cmd::InsertRow);
    EXPECT_EQ(doc->GetNumRows(), 37);
    EXPECT_EQ(table->GetSelectedRow(), 4);  // the selection follows its row
    choose(cmd::DeleteRow);
    EXPECT_EQ(doc->GetNumRows(), 36);

    // Every row is empty: after the confirmation one row stays.
    host.ScriptAlertAnswer(2);
    // The confirmation's answer (button 2) is scripted in advance. All 36 rows lack a file, yet
    // one row remains afterwards.
    choose(cmd::DeleteRowsWithoutFile);
    EXPECT_EQ(doc->GetNumRows(), 1);

    // Copying the envelope to all rows and sorting change the instrument.
    doc->SetModified(false);
    // Each command starts from an unmodified document, so the flag afterwards shows that command's
    // own effect.
    choose(cmd::CopyEnvelopeToRows);
    EXPECT_TRUE(doc->IsModified());
    doc->SetModified(false);
    // SortColumn1 + 4 is the fifth sort column.
    choose(cmd::SortColumn1 + 4);
    EXPECT_TRUE(doc->IsModified());

    // Normalising an instrument without samples measures nothing and changes nothing.
    doc->SetModified(false);
    // Earlier alerts are cleared, so the empty check below sees only what normalising shows.
    host.ClearRecords();
    choose(cmd::NormaliseLevels);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(host.Alerts().empty());

    // The quick-set dialog opens for the front instrument.
    const std::size_t windows = UDesktop::Windows().size();
    // Opening the dialog adds one window to the desktop.
    choose(cmd::OpenQuickSet);
    EXPECT_EQ(UDesktop::Windows().size(), windows + 1);
}

TEST_F(CommandTableTest, OpeningABankRowsInstrumentFromTheMenu) {
    // An instrument saved to a file, named by row 2 of a new bank.
    Start();
    DRInst* inst = dynamic_cast<DRInst*>(LDocument::GetDocumentList().back());
    ASSERT_NE(inst, nullptr);
    // The file lives in the test's private folder, which TearDown removes.
    const FSSpec file = SpecFor("Piano.drin");
    // The scripted reply answers the Save As dialog with that file, so nothing waits for a user.
    host.ScriptSaveAs(file);
    LCommander::SwitchTarget(inst->GetWindow());
    // ProcessCommandIfEnabled returns false when the command is disabled for the target, so the
    // assertion also checks that Save As is allowed.
    ASSERT_TRUE(ProcessCommandIfEnabled(cmd_SaveAs));
    inst->Close();
    // Deferred work runs now, so the closed instrument has left the document list before the bank
    // is made.
    PP::RunDeferredWork();
    app->ProcessCommand(cmd::NewBank);
    auto* bank = dynamic_cast<DRBank*>(LDocument::GetDocumentList().back());
    ASSERT_NE(bank, nullptr);
    bank->SetInstFile(2, file);
    DRDocWindow* table = FrontTable();
    LCommander::SwitchTarget(table);
    // Selecting the row that names the file satisfies kBankRow, which enables the open item.
    table->SelectRow(2);

    const std::optional<FoundItem> open = FindItem(host.OpenMenus(), cmd::OpenDocumentFile);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->item.text, "Open Instrument of Selected Row");
    host.ChooseMenuItem(open->menuID, open->number);
    // Two documents: the bank and the instrument that was just opened.
    ASSERT_EQ(DocumentCount(), 2u);
    auto* opened = dynamic_cast<DRInst*>(LDocument::GetDocumentList().back());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->UsesFileSpec(file));
}

// The commands that controls of the application's windows send, by the
// layout of the window that holds them.
struct ControlCommand {
    // The resource ID of the window's layout, used to look it up in ULayouts.
    ResIDT layout;
    std::vector<CommandT> commands;
    const char* window;
};

// Only presence is checked: each listed command must be sent by some pane of the layout, while
// other messages in it are allowed.
const ControlCommand kControls[] = {
    {1000, {1205}, "instrument (keyboard tracking)"},
    {1002, {1325, 1353}, "keyboard"},
    {1003, {1241, 1242, 1243, 1252, 1257, 1258, 1322, 1323, 1354}, "amplitude envelope"},
    {1004, {1285, 1286}, "filter"},
    {1006, {1206, 1292, 1293, 1294}, "tuning"},
    {1007, {1300, 1301}, "LFO"},
    {1008, {1309, 1310, 1332, 1333}, "MIDI input"},
    {1010, {1315, 1316, 1317, 1348}, "preferences"},
    {1013, {1356, 1357, 1358, 1359, 1360, 1361, 1362}, "quick set"},
};

// Walks the pane tree depth first, collecting each non-zero message; a message of 0 is skipped.
void CollectMessages(const std::vector<SLayoutPane>& panes, std::vector<CommandT>& out) {
    for (const SLayoutPane& pane : panes) {
        if (pane.message != 0) out.push_back(static_cast<CommandT>(pane.message));
        CollectMessages(pane.subpanes, out);
    }
}

TEST_F(CommandTableTest, WindowControlsSendTheirCommands) {
    // The layouts are looked up only after the application has started and registered them.
    Start();  // the application's own registrations, nothing else
    for (const ControlCommand& c : kControls) {
        SCOPED_TRACE(c.window);
        // A layout that was never registered comes back as null, and that situation stops at the
        // assertion.
        const SLayout* layout = ULayouts::Find(c.layout);
        ASSERT_NE(layout, nullptr);
        std::vector<CommandT> messages;
        CollectMessages(layout->panes, messages);
        for (CommandT command : c.commands)
            EXPECT_NE(std::find(messages.begin(), messages.end(), command), messages.end()) << command;
    }
}

}  // namespace
