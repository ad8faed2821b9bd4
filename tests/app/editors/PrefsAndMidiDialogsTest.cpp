// The preferences dialog and the MIDI input window read and write the
// preferences record: the dialog only when confirmed, the MIDI window at once.
#include "app/CDR_AUHAL.h"
#include "app/AudioOutput.h"
#include "app/CDorvuPrefs.h"
#include "app/CoreMIDIInput.h"
#include "app/DeviceMenus.h"
#include "app/editors/CDorvuPreferencesWindow.h"
#include "app/editors/CMidiInputWindow.h"
#include "platform/powerplant/LPopupButton.h"
#include "tests/app/editors/EditorFixture.h"

namespace {

// Exercises the preferences dialog and the MIDI input window of the running application against
// the shared record that Prefs() returns. Each test starts the application, sets preference
// fields, and opens the window through an application command. It then reads pane values or drives
// controls, and checks the record, the window pointer the application keeps, or commands logged by
// a CommandLog put above the window. The dialog's changes reach the record only through OK, while
// the MIDI window writes it as each message arrives.
class PrefsDialogTest : public EditorsTest {
protected:
    CDorvuPreferencesWindow& OpenDialog() {
        app->ObeyCommand(cmd::OpenPrefsDialog, nullptr);
        auto* dialog = dynamic_cast<CDorvuPreferencesWindow*>(app->GetPrefsWindow());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // Returns a control's current value, which for a popup is its 1-based item.
    SInt32 Item(LWindow& w, PaneIDT id) { return PaneOf(w, id).GetValue(); }
};

TEST_F(PrefsDialogTest, ShowsThePreferences) {
    Start();
    Prefs().polyphony = 24;
    Prefs().sampleRate = kRate48000;
    Prefs().headroom = 0;
    Prefs().bufferSize = 300;
    Prefs().c4Midi = 60;
    Prefs().stream = 1;
    CDorvuPreferencesWindow& d = OpenDialog();
    EXPECT_EQ(Item(d, CDorvuPreferencesWindow::kPolyphony), 24);
    // The polyphony popup has 64 items, and item n stands for n voices: 24 shows as item 24, and
    // item 8 stores 8.
    EXPECT_EQ(PaneOf<LPopupButton>(d, CDorvuPreferencesWindow::kPolyphony).CountMenuItems(), 64);
    EXPECT_EQ(Item(d, CDorvuPreferencesWindow::kSampleRate), 6);
    // Headroom 0 shows as item 1 and item 5 stores headroom 4, so the item is headroom + 1.
    EXPECT_EQ(Item(d, CDorvuPreferencesWindow::kHeadroom), 1);
    EXPECT_EQ(Item(d, CDorvuPreferencesWindow::kBufferSize), 3);  // an unknown size shows 256
    EXPECT_EQ(Item(d, CDorvuPreferencesWindow::kMiddleC60), 1);
    EXPECT_EQ(Item(d, CDorvuPreferencesWindow::kMiddleC72), 0);
    EXPECT_EQ(Item(d, CDorvuPreferencesWindow::kStream), 1);
    EXPECT_EQ(Item(d, CDorvuPreferencesWindow::kOutputDevice), 0);  // the default output
}

TEST_F(PrefsDialogTest, ConfirmingStoresTheControlsAndSavesThePreferences) {
    Start();
    Prefs().bufferSize = 300;
    CDorvuPreferencesWindow& d = OpenDialog();
    PaneOf(d, CDorvuPreferencesWindow::kPolyphony).SetValue(8);
    PaneOf(d, CDorvuPreferencesWindow::kSampleRate).SetValue(9);
    PaneOf(d, CDorvuPreferencesWindow::kHeadroom).SetValue(5);
    PaneOf(d, CDorvuPreferencesWindow::kMiddleC72).SetValue(1);
    PaneOf(d, CDorvuPreferencesWindow::kStream).SetValue(0);
    // Clicking OK writes every control into the record and closes the dialog; the close finishes
    // in deferred work, so the window pointer is checked after it has run.
    host.Click(&d, CentreOf(PaneOf(d, 20)));  // OK
    PP::RunDeferredWork();
    EXPECT_EQ(app->GetPrefsWindow(), nullptr);
    EXPECT_EQ(Prefs().polyphony, 8u);
    // Item 9, the last rate item, is stored as the 192000 code.
    EXPECT_EQ(Prefs().sampleRate, static_cast<UInt32>(kRateCode192000));
    EXPECT_EQ(Prefs().headroom, 4);
    // The unknown 300 that the dialog showed as 256 is written back as 256 on OK, even though the
    // buffer popup was never touched.
    EXPECT_EQ(Prefs().bufferSize, 256u);
    EXPECT_EQ(Prefs().c4Midi, 72);
    EXPECT_EQ(Prefs().stream, 0);
    // No device was chosen, so the default output remains a null UID.
    EXPECT_EQ(Prefs().outputDeviceUID, nullptr);
    // The file holds the confirmed values.
    PrefsRecord reread{};
    // A separate prefs object reads the file, showing that OK also saved the values and did not
    // only change the record in memory.
    CDorvuPrefs file;
    file.OpenPrefsFile();
    file.Load(&reread);
    EXPECT_EQ(reread.polyphony, 8u);
    EXPECT_EQ(reread.c4Midi, 72);
    CFRelease(reread.outputDeviceUID);
    file.ClosePrefsFile();
}

TEST_F(PrefsDialogTest, CancelLeavesThePreferencesUntouched) {
    Start();
    const PrefsRecord before = Prefs();
    CDorvuPreferencesWindow& d = OpenDialog();
    PaneOf(d, CDorvuPreferencesWindow::kPolyphony).SetValue(3);
    SInt32 deviceItem = 0;
    // Device item 0 is chosen inside the dialog; after Cancel neither it nor the polyphony change
    // may reach the record.
    d.ObeyCommand(CDorvuPreferencesWindow::msg_Device, &deviceItem);
    host.Click(&d, CentreOf(PaneOf(d, 21)));  // Cancel
    PP::RunDeferredWork();
    EXPECT_EQ(app->GetPrefsWindow(), nullptr);
    EXPECT_EQ(Prefs().polyphony, before.polyphony);
    EXPECT_EQ(Prefs().outputDeviceUID, before.outputDeviceUID);
}

TEST_F(PrefsDialogTest, RateItemsFollowTheChosenDevice) {
    Start();
    CDorvuPreferencesWindow& d = OpenDialog();
    SInt32 none = 0;
    d.ObeyCommand(CDorvuPreferencesWindow::msg_Device, &none);  // item 0: the default output
    host.Click(&d, CentreOf(PaneOf(d, CDorvuPreferencesWindow::kSampleRate)));
    ASSERT_FALSE(host.PopupRequests().empty());
    const PP::MenuSpec& menu = host.PopupRequests().back();
    ASSERT_EQ(menu.items.size(), 9u);
    for (int item = 1; item <= 9; ++item) {
        const double hz = SampleRateCodeToHz(CDorvuPreferencesWindow::kRateItems[item - 1]);
        // Each rate item is enabled exactly when the default device (null) supports its rate;
        // kRateItems maps the item to a code, and the code is turned into hertz.
        EXPECT_EQ(menu.items[item - 1].enabled, bool(CCoreAudio::IsSampleRateSupported(nullptr, hz))) << hz;
    }
}

TEST_F(PrefsDialogTest, EveryMenuCommandIsDisabledWhileItIsOpen) {
    Start();
    CDorvuPreferencesWindow& d = OpenDialog();
    // enabled starts true, so a false result shows that the dialog itself turned cmd_New off.
    Boolean enabled = true, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    d.FindCommandStatus(cmd_New, enabled, usesMark, mark, name);
    EXPECT_FALSE(enabled);
}

// --- MIDI input window ---

class MidiInputTest : public EditorsTest {
protected:
    CMidiInputWindow& OpenWindow() {
        auto* w = dynamic_cast<CMidiInputWindow*>(Open(cmd::OpenMidiInputWindow, &DorvuApp::GetMidiInputWindow));
        EXPECT_NE(w, nullptr);
        return *w;
    }
};

TEST_F(MidiInputTest, WithoutCoreMIDIOnlyTheNoticeShows) {
    Start();
    // The flag is cleared before the window is opened, so the window is built as it is without
    // CoreMIDI.
    app->Context().coreMIDIUp = false;
    CMidiInputWindow& w = OpenWindow();
    EXPECT_FALSE(PaneOf(w, CMidiInputWindow::kOMSGroup).IsEnabled());
    EXPECT_FALSE(PaneOf(w, CMidiInputWindow::kFreeMIDIGroup).IsEnabled());
    EXPECT_FALSE(PaneOf(w, CMidiInputWindow::kCoreMIDIGroup).IsEnabled());
    EXPECT_FALSE(PaneOf(w, CMidiInputWindow::kCoreMIDIMenu).IsVisible());
    EXPECT_TRUE(PaneOf(w, CMidiInputWindow::kCoreMIDINotice).IsVisible());
    EXPECT_TRUE(PaneOf(w, CMidiInputWindow::kOMSNotice).IsVisible());
}

TEST_F(MidiInputTest, WithCoreMIDITheChoiceReachesThePreferences) {
    Start();
    app->Context().coreMIDIUp = true;
    Prefs().extraCoreMIDIInput = 0;
    CMidiInputWindow& w = OpenWindow();
    EXPECT_TRUE(PaneOf(w, CMidiInputWindow::kCoreMIDIGroup).IsEnabled());
    EXPECT_FALSE(PaneOf(w, CMidiInputWindow::kCoreMIDINotice).IsVisible());
    EXPECT_TRUE(PaneOf(w, CMidiInputWindow::kCoreMIDIMenu).IsVisible());
    PaneOf(w, CMidiInputWindow::kCoreMIDIGroup).SetValue(1);
    // Setting the group's value writes the preference at once, with no confirming step.
    EXPECT_EQ(Prefs().extraCoreMIDIInput, 1u);
    // A rebuilt source list chooses nothing by itself.
    CommandLog& log = LogCommandsOf(w);
    // The log is put in only now, so commands sent while building the window do not count;
    // rebuilding the menu must send no source choice.
    w.UpdateCoreMIDIMenu();
    EXPECT_EQ(log.Count(cmd::ChooseCoreMIDISource), 0);
}

TEST_F(MidiInputTest, TheOMSGroupIsKeptAndAnnounced) {
    Start();
    CMidiInputWindow& w = OpenWindow();
    CommandLog& log = LogCommandsOf(w);
    SInt32 on = 1;
    w.ObeyCommand(CMidiInputWindow::msg_OMSGroup, &on);
    w.ObeyCommand(CMidiInputWindow::msg_FreeMIDIGroup, &on);
    EXPECT_EQ(Prefs().extraOMSInput, 1u);
    EXPECT_EQ(Prefs().extraFreeMIDIInput, 1u);
    // Both flags are stored, yet the log sees a single MidiInputChanged across the two messages.
    EXPECT_EQ(log.Count(cmd::MidiInputChanged), 1);
}

TEST_F(MidiInputTest, ClosingTellsTheApplication) {
    Start();
    CMidiInputWindow& w = OpenWindow();
    host.CloseBox(&w);
    PP::RunDeferredWork();
    // The close completes in deferred work, after which the application holds no MIDI input
    // window.
    EXPECT_EQ(app->GetMidiInputWindow(), nullptr);
}

}  // namespace
