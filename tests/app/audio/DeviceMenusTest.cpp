// The menus of audio devices and MIDI sources, built from a window layout as
// the dialogs build them, and their translation between items and unique IDs.
#include "AudioTestSupport.h"
#include "app/DeviceMenus.h"
#include "platform/powerplant/Layout.h"
#include "tests/platform/coreaudio/JackTestServer.h"

namespace audiotest {
namespace {

// Builds a menu of type Menu the way a dialog does: a pane with Menu's own class ID feeds the
// stream the constructor reads, then FinishCreate runs before any item is read. The pane is
// static, so each Menu type builds from one layout.
template <class Menu>
std::unique_ptr<Menu> BuildMenu() {
    static const SLayoutPane pane = LayoutPane(Menu::class_ID, 7, 10, 10, 200, 20);
    LLayoutStream stream(pane);
    auto menu = std::make_unique<Menu>(&stream);
    menu->FinishCreate();
    return menu;
}

// Items count from 1, so element i of the result is item i + 1.
std::vector<std::string> Items(const LPopupButton& menu) {
    std::vector<std::string> items;
    for (SInt16 i = 1; i <= menu.CountMenuItems(); ++i) items.push_back(menu.GetMenuItemText(i));
    return items;
}

// Sets the JACK MIDI service for each test and puts back Any afterwards, so the source menus list
// the test server's clients.
class DeviceMenusTest : public AppAudioTest {
protected:
    void SetUp() override {
        AppAudioTest::SetUp();
        MIDISetService(MIDIService::Jack);
    }
    void TearDown() override {
        MIDISetService(MIDIService::Any);
        AppAudioTest::TearDown();
    }
};

TEST_F(DeviceMenusTest, TheOutputMenuListsTheDevicesAndTranslatesTheirUIDs) {
    REQUIRE_JACK();
    auto menu = BuildMenu<CCoreAudioOutputMenu>();
    const auto items = Items(*menu);
    const auto system = std::find(items.begin(), items.end(), "system");
    ASSERT_NE(system, items.end());
    const SInt16 item = static_cast<SInt16>(system - items.begin() + 1);

    CFStringRef uid = nullptr;
    // The UID comes back for the caller to release, hence the CFRelease below.
    ASSERT_TRUE(CCoreAudioOutputMenu::GetDeviceUIDOfItem(item, uid));
    char text[64];
    ASSERT_TRUE(CFStringGetCString(uid, text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_STREQ(text, "jack:system");
    EXPECT_EQ(CCoreAudioOutputMenu::GetItemOfDeviceUID(uid), item);
    CFRelease(uid);

    // A failed look-up also sets uid to null; item 0 and one past the last are out of range, and a
    // null UID maps to item 0.
    EXPECT_FALSE(CCoreAudioOutputMenu::GetDeviceUIDOfItem(0, uid));
    EXPECT_EQ(uid, nullptr);
    EXPECT_FALSE(CCoreAudioOutputMenu::GetDeviceUIDOfItem(static_cast<SInt16>(items.size() + 1), uid));
    EXPECT_EQ(CCoreAudioOutputMenu::GetItemOfDeviceUID(nullptr), 0);
    CFStringRef gone = CFStringCreateWithCString(nullptr, "jack:unplugged", kCFStringEncodingUTF8);
    EXPECT_EQ(CCoreAudioOutputMenu::GetItemOfDeviceUID(gone), 0);
    CFRelease(gone);
}

TEST_F(DeviceMenusTest, TheSourceMenuListsSourcesAndSelectsTheChosenOne) {
    REQUIRE_JACK();
    {
        // This menu is in its own block, so it is gone before the clients appear; with no sources,
        // both look-ups give -1.
        auto empty = BuildMenu<CCoreMIDIInputMenu>();  // no client sends MIDI yet
        EXPECT_EQ(empty->CountMenuItems(), 0);
        EXPECT_EQ(CCoreMIDIInputMenu::GetUniqueIDOfItem(1), -1);
        EXPECT_EQ(CCoreMIDIInputMenu::GetItemOfUniqueID(MIDIUniqueIDOfName("keys:midi_out")), -1);
    }
    // Two clients whose MIDI outputs become the two sources the menu lists.
    JackTestClient keys("keys", 0, true);
    JackTestClient pads("pads", 0, true);
    const SInt32 padsID = MIDIUniqueIDOfName(pads.MidiOutName());

    auto menu = BuildMenu<CCoreMIDIInputMenu>();
    // PopulateMenu is given the chosen source's unique ID and selects its item.
    menu->PopulateMenu(static_cast<UInt32>(padsID));
    const auto items = Items(*menu);
    ASSERT_EQ(items.size(), 2u);
    const SInt16 padsItem = CCoreMIDIInputMenu::GetItemOfUniqueID(padsID);
    ASSERT_GT(padsItem, 0);
    EXPECT_EQ(items[padsItem - 1], pads.MidiOutName());
    EXPECT_EQ(menu->GetValue(), padsItem);
    EXPECT_EQ(CCoreMIDIInputMenu::GetUniqueIDOfItem(padsItem), padsID);
    EXPECT_EQ(CCoreMIDIInputMenu::GetSourceByUniqueID(padsID)->name, pads.MidiOutName());
    // Item 0, item 3 (one past the two sources) and ID -1 all give -1.
    EXPECT_EQ(CCoreMIDIInputMenu::GetUniqueIDOfItem(0), -1);
    EXPECT_EQ(CCoreMIDIInputMenu::GetUniqueIDOfItem(3), -1);
    EXPECT_EQ(CCoreMIDIInputMenu::GetItemOfUniqueID(-1), -1);

    // An ID of no present source leaves nothing selected, so the value is 0.
    menu->PopulateMenu(12345);  // a source no longer present
    EXPECT_EQ(menu->GetValue(), 0);
}

// The cap is 255 bytes, backed off to the start of any UTF-8 character it would cut: 254 'a's plus
// the two-byte é end at byte 256, so the é and all after it go, leaving 254 bytes.
TEST(MenuItemText, KeepsTheFirst255BytesWithoutCuttingACharacter) {
    EXPECT_EQ(MenuItemText(std::string(300, 'a')).size(), 255u);
    EXPECT_EQ(MenuItemText("short"), "short");
    std::string accented(254, 'a');
    accented.append("\xC3\xA9" "b");  // é across byte 255
    EXPECT_EQ(MenuItemText(accented), std::string(254, 'a'));
}

// Only a non-null result is checked.
TEST_F(DeviceMenusTest, OldInputMenusStillBuildFromLayouts) {
    EXPECT_NE(BuildMenu<COMSInputMenu>(), nullptr);
    EXPECT_NE(BuildMenu<CFreeMIDIInputMenu>(), nullptr);
}

}  // namespace
}  // namespace audiotest
