// The contract the windows rely on.
#include <cstring>
#include <memory>

#include "FrameworkFixture.h"
#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/LSlider.h"
#include "platform/powerplant/LStdButton.h"
#include "platform/powerplant/UScrap.h"

namespace {

// Records each broadcast as its message and value; a non-null param is read as an SInt32, so it
// suits only broadcasters that pass one, and null gives 0.
struct MessageLog : LListener {
    std::vector<std::pair<MessageT, SInt32>> messages;
    void ListenToMessage(MessageT message, void* param) override {
        messages.emplace_back(message, param ? *static_cast<SInt32*>(param) : 0);
    }
};

using ContractTest = FrameworkTest;

// The slider starts at 10 in the range 0..127 and reports on message 1353.
TEST_F(ContractTest, SetValueClampsAndBroadcastsOnlyOnChange) {
    LSlider slider(PaneAt(1, nullptr, 0, 0, 100, 16), 1353, 10, 0, 127);
    MessageLog log;
    slider.AddListener(&log);
    struct Case {
        SInt32 set, expectValue;
        bool broadcasts;
    };
    // Traced: 10 equals the current value, so it is silent; 50 changes it and broadcasts; 200
    // clamps to 127; 300 clamps to 127 again, unchanged and silent; -5 clamps to 0 and broadcasts.
    const Case cases[] = {{10, 10, false}, {50, 50, true}, {200, 127, true}, {300, 127, false}, {-5, 0, true}};
    for (const Case& c : cases) {
        log.messages.clear();
        slider.SetValue(c.set);
        EXPECT_EQ(slider.GetValue(), c.expectValue) << c.set;
        // ASSERT ends the test before messages[0] is read when the count is wrong.
        ASSERT_EQ(log.messages.size(), c.broadcasts ? 1u : 0u) << c.set;
        if (c.broadcasts) {
            EXPECT_EQ(log.messages[0], std::make_pair(MessageT(1353), c.expectValue));
        }
    }
}

// Setting text from code must reach neither listener, not even the field that has a value message.
TEST_F(ContractTest, SetDescriptorNeverBroadcasts) {
    LStdButton button(PaneAt(1, nullptr, 0, 0, 80, 20), 1200, "OK"_p);
    LEditText field(PaneAt(2, nullptr, 0, 0, 80, 20), ""_p, 0, 31, true, false, keyFilter_None, &top);
    field.SetValueMessage(1204);
    MessageLog log;
    button.AddListener(&log);
    field.AddListener(&log);
    button.SetDescriptor("Cancel"_p);
    field.SetDescriptor("120"_p);
    EXPECT_TRUE(log.messages.empty());
    Str255 text;
    field.GetDescriptor(text);
    // The Str255 holds its length in byte 0 and the characters after it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "120");
}

TEST_F(ContractTest, AddListenerIsIdempotentAndListenersMayLeaveDuringABroadcast) {
    LBroadcaster broadcaster;
    MessageLog first;
    struct Leaver : LListener {
        LBroadcaster* from = nullptr;
        LListener* victim = nullptr;
        int heard = 0;
        void ListenToMessage(MessageT, void*) override {
            ++heard;
            from->RemoveListener(victim);
        }
    } leaver;
    MessageLog last;
    broadcaster.AddListener(&first);
    // Adding the same listener twice must keep it once: first hears a single message and the count
    // ends at 2, first and leaver.
    broadcaster.AddListener(&first);
    broadcaster.AddListener(&leaver);
    broadcaster.AddListener(&last);
    leaver.from = &broadcaster;
    leaver.victim = &last;
    // Leaver hears the message before last and removes it during the broadcast, so last must be
    // skipped while the rest of the iteration carries on.
    broadcaster.BroadcastMessage(7, nullptr);
    EXPECT_EQ(first.messages.size(), 1u);
    EXPECT_EQ(leaver.heard, 1);
    EXPECT_TRUE(last.messages.empty());  // removed before its turn
    EXPECT_EQ(broadcaster.CountListeners(), 2u);
}

// Each pane keeps its own setting apart from its container's: Latent means on by itself but under
// a container that is off.
TEST_F(ContractTest, EnableAndActivateAreTriStates) {
    LWindow* window = NewWindow("w");
    window->Show();
    auto* view = new LView(PaneAt(10, window, 0, 0, 200, 100), ViewOf(200, 100));
    auto* own = new LPane(PaneAt(11, view, 0, 0, 10, 10));
    auto* other = new LPane(PaneAt(12, view, 20, 0, 10, 10));
    ASSERT_TRUE(own->IsEnabled());

    view->Disable();
    EXPECT_EQ(own->GetEnabledState(), triState_Latent);
    own->Disable();  // its own setting, under a disabled view
    // The pane's own Disable outranks the inherited state, and enabling the view again does not
    // undo it.
    EXPECT_EQ(own->GetEnabledState(), triState_Off);
    view->Enable();
    EXPECT_EQ(own->GetEnabledState(), triState_Off);
    EXPECT_EQ(other->GetEnabledState(), triState_On);

    ASSERT_TRUE(window->IsActive());
    // own is deactivated by itself, so activating the window again brings back only other.
    own->Deactivate();
    window->Deactivate();
    EXPECT_EQ(other->GetActiveState(), triState_Latent);
    window->Activate();
    EXPECT_TRUE(other->IsActive());
    EXPECT_FALSE(own->IsActive());
}

// Counts how often it is asked to give up the target and how often it actually loses it; allow
// decides the answer.
struct VetoingField : LCommander {
    explicit VetoingField(LCommander* super) : LCommander(super) {}
    bool allow = false;
    int asked = 0, lost = 0;
    bool AllowDontBeTarget(LCommander*) override {
        ++asked;
        return allow;
    }
    void DontBeTarget() override { ++lost; }
};

TEST_F(ContractTest, SwitchTargetAsksAndMayBeRefused) {
    LWindow* window = NewWindow("doc");
    window->Show();
    VetoingField field(window);
    LCommander other(window);
    ASSERT_TRUE(LCommander::SwitchTarget(&field));

    // A refused switch asks the field once, never tells it that it lost the target, and keeps the
    // window on duty.
    EXPECT_FALSE(LCommander::SwitchTarget(&other));
    EXPECT_EQ(field.asked, 1);
    EXPECT_EQ(field.lost, 0);
    EXPECT_TRUE(field.IsTarget());
    EXPECT_TRUE(window->IsOnDuty());

    field.allow = true;
    EXPECT_TRUE(LCommander::SwitchTarget(&other));
    EXPECT_EQ(field.lost, 1);
    EXPECT_TRUE(other.IsTarget());
    EXPECT_FALSE(field.IsOnDuty());
    // The window keeps other as the commander to restore when it is on duty again.
    EXPECT_EQ(window->GetLatentSub(), &other);
}

TEST_F(ContractTest, KeysGoToTheTargetAndUpTheChainWithTheirKinds) {
    LWindow* window = NewWindow("doc");
    window->Show();
    struct KeyField : LCommander {
        using LCommander::LCommander;
        std::vector<std::pair<UInt16, UInt8>> seen;
        bool HandleKeyPress(const EventRecord& e) override {
            const auto c = static_cast<UInt8>(e.message & charCodeMask);
            seen.emplace_back(e.what, c);
            // Only 'a' is consumed; any other key goes to the base handler, which passes it up the
            // chain.
            return c == 'a' ? true : LCommander::HandleKeyPress(e);
        }
    } field(window);
    LCommander::SwitchTarget(&field);

    host.Key('a');
    host.Key('a', 0, autoKey);
    host.Key(char_Return);
    host.Key('a', 0, keyUp);  // key-ups go to the dispatcher's EventKeyUp, not to the target
    const std::vector<std::pair<UInt16, UInt8>> expected{{keyDown, 'a'}, {autoKey, 'a'}, {keyDown, 13}};
    EXPECT_EQ(field.seen, expected);
    // Return travels up the chain to the fixture's top commander, which records it.
    ASSERT_EQ(top.keys.size(), 1u);  // Return was not handled by the field
    EXPECT_EQ(top.keys[0].message & charCodeMask, 13u);
}

TEST_F(ContractTest, CommandKeyEquivalentsGoThroughTheMenuBarAfterItsStatus) {
    LMenuBar bar;
    auto* file = bar.InstallMenu(std::make_unique<LMenu>(129, "File"));
    file->InsertCommand("Close", cmd_Close, -1, 'W');
    file->InsertCommand("Custom", 1300, -1, 'T');
    LWindow* window = NewWindow("doc");
    window->Show();
    struct Gate : LCommander {
        using LCommander::LCommander;
        bool enabled = false;
        int statusAsked = 0;
        std::vector<CommandT> obeyed;
        void FindCommandStatus(CommandT c, Boolean& on, Boolean& m, UInt16& k, Str255 n) override {
            if (c != 1300) return LCommander::FindCommandStatus(c, on, m, k, n);
            ++statusAsked;
            on = enabled;
        }
        bool ObeyCommand(CommandT c, void* p) override {
            if (c != 1300) return LCommander::ObeyCommand(c, p);
            obeyed.push_back(c);
            return true;
        }
    };
    auto* gate = new Gate(window);  // the window owns its subcommanders
    LCommander::SwitchTarget(gate);

    // The menu bar asks the target chain for the item's status first; the test expects the
    // lower-case key to match the item's 'T'.
    host.Key('t', cmdKey);
    EXPECT_EQ(gate->statusAsked, 1);
    EXPECT_TRUE(gate->obeyed.empty());
    ASSERT_EQ(top.keys.size(), 1u);  // a disabled item's key goes on as a key press
    EXPECT_EQ(top.keys[0].message & charCodeMask, UInt32('t'));
    top.keys.clear();
    // Enabled now, the same key must become command 1300 for the gate.
    gate->enabled = true;
    host.Key('t', cmdKey);
    EXPECT_EQ(gate->obeyed, std::vector<CommandT>{1300});
    EXPECT_TRUE(top.keys.empty());  // consumed as a command, not typed

    host.Key('w', cmdKey);  // cmd_Close to the window through the chain: closes it
    EXPECT_FALSE(UDesktop::IsKnown(window));
}

TEST_F(ContractTest, MenusAskTheTargetChainBeforeOpeningAndDispatchToIt) {
    LMenuBar bar;
    auto* edit = bar.InstallMenu(std::make_unique<LMenu>(130, "Edit"));
    edit->InsertCommand("Copy", cmd_Copy);
    edit->InsertCommand("Window 1", cmd_Nothing);
    LWindow* window = NewWindow("doc");
    window->Show();
    auto* field = new LEditField(PaneAt(3, window, 10, 10, 100, 20), "abc"_p, 0, 31, true, false,
                                 keyFilter_None, window);
    LCommander::SwitchTarget(field);

    // OpenMenus reports the bar as it would open, after the status pass through the field and its
    // chain.
    auto menus = host.OpenMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_FALSE(menus[0].items[0].enabled);  // nothing selected to copy
    field->SelectAll();
    menus = host.OpenMenus();
    EXPECT_TRUE(menus[0].items[0].enabled);
    EXPECT_TRUE(menus[0].items[1].enabled);  // the top commander enables everything it is asked about

    // Item 1 is Copy, obeyed by the field with its whole text selected.
    host.ChooseMenuItem(130, 1);
    EXPECT_EQ(UScrap::GetText(), "abc");
    // The cmd_Nothing item turns into a synthetic command carrying menu 130 and item 2, which the
    // field passes up to top.
    host.ChooseMenuItem(130, 2);
    ASSERT_EQ(top.commands.size(), 1u);
    SInt16 menuID = 0, item = 0;
    EXPECT_TRUE(IsSyntheticCommand(top.commands[0], menuID, item));
    EXPECT_EQ(menuID, 130);
    EXPECT_EQ(item, 2);
}

TEST_F(ContractTest, ASubmenuItemFollowsItsItemsAndNamesComeFromTheStatusWhileGiven) {
    LMenuBar bar;
    auto* edit = bar.InstallMenu(std::make_unique<LMenu>(130, "Edit"));
    edit->InsertCommand("Copy", cmd_Copy);
    edit->InsertSubmenu("Sort By", 140);
    // The true argument installs 140 as a submenu rather than a title of the bar.
    auto* sort = bar.InstallMenu(std::make_unique<LMenu>(140, "Sort By"), true);
    sort->InsertCommand("Column 1", 1336);
    sort->InsertCommand("Column 2", 1337, -1, 'J');
    LWindow* window = NewWindow("doc");
    window->Show();
    struct Table : LCommander {
        using LCommander::LCommander;
        bool second = true;  // column 2 exists, named "Channel"
        std::vector<CommandT> obeyed;
        void FindCommandStatus(CommandT c, Boolean& on, Boolean& m, UInt16& k, Str255 n) override {
            if (c != 1336 && c != 1337) return LCommander::FindCommandStatus(c, on, m, k, n);
            // Only column 2 is enabled, and only while second holds; its name is replaced then.
            on = c == 1337 && second;
            // Copies the length byte plus the seven characters of the Pascal string into the
            // status name.
            if (on) std::memcpy(n, "Channel"_p, "Channel"_p[0] + 1);
        }
        bool ObeyCommand(CommandT c, void* p) override {
            if (c != 1336 && c != 1337) return LCommander::ObeyCommand(c, p);
            obeyed.push_back(c);
            return true;
        }
    };
    auto* table = new Table(window);
    LCommander::SwitchTarget(table);
    // Returns the menu with that ID, or an empty MenuSpec when none matches.
    const auto find = [](const std::vector<PP::MenuSpec>& menus, SInt16 id) {
        for (const PP::MenuSpec& m : menus)
            if (m.menuID == id) return m;
        return PP::MenuSpec{};
    };

    auto menus = host.OpenMenus();
    // The submenu is listed among the menus with its flag set, and the parent item refers to it by
    // ID.
    EXPECT_TRUE(find(menus, 140).submenu);
    EXPECT_FALSE(find(menus, 130).submenu);
    EXPECT_EQ(find(menus, 130).items[1].submenuID, 140);
    EXPECT_TRUE(find(menus, 130).items[1].enabled);  // one of its items is
    EXPECT_FALSE(find(menus, 140).items[0].enabled);
    EXPECT_EQ(find(menus, 140).items[1].text, "Channel");

    host.ChooseMenuItem(140, 2);
    host.Key('j', cmdKey);  // key equivalents of submenu items work as any other
    EXPECT_EQ(table->obeyed, (std::vector<CommandT>{1337, 1337}));

    // With both columns disabled the parent item turns off, the text falls back to the item's own,
    // and choosing column 2 obeys nothing, leaving two commands.
    table->second = false;
    menus = host.OpenMenus();
    EXPECT_FALSE(find(menus, 130).items[1].enabled);  // none of its items is
    EXPECT_EQ(find(menus, 140).items[1].text, "Column 2");  // its own text again
    host.ChooseMenuItem(140, 2);
    EXPECT_EQ(table->obeyed.size(), 2u);
}

}  // namespace
