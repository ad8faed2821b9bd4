// A musician imports a General MIDI SoundFont (File > Import File…, a
// folder for the instruments made of it), plays the bank it opens, and hears
// a note sent on MIDI channel 1.
#include <gtest/gtest.h>

#include "tests/e2e/support/Scenario.h"
#include "tests/e2e/support/Sound.h"

namespace e2e {
namespace {

const fs::path kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kImportSeconds = 120;  // hundreds of samples written on a loaded machine
constexpr double kHeardPeak = 0.01;     // a piano note at velocity 100, far above silence

TEST_F(Scenario, ImportASoundFontAndPlayItsBankFromMidi) {
    ASSERT_TRUE(fs::exists(kFont)) << "the timgm6mb-soundfont package is not installed";
    const fs::path imported = home / "imported";
    fs::create_directories(imported);

    StartDorvu();
    const Shown untitled = UntitledInstrument();
    dorvu->Key(untitled, "ctrl+i");
    dorvu->OpenInChooser("Import File", kFont);
    dorvu->ChooseFolderInChooser("Choose a Folder", imported);
    // The bank is named after the font; its first sixteen rows play on channels 1 to 16.
    const std::optional<Shown> bank = screen->WaitForWindow("TimGM6mb Bank", kImportSeconds);
    ASSERT_TRUE(bank);
    EXPECT_TRUE(fs::exists(imported / "TimGM6mb Bank"));

    Listener listener;
    ASSERT_TRUE(listener.Ok());
    dorvu->Key(*bank, "ctrl+b");
    ASSERT_TRUE(listener.ConnectToOutput()) << "no output ports came";
    ASSERT_TRUE(listener.ConnectToMidiInput()) << "no MIDI input port";
    constexpr unsigned char kMiddleC = 60;
    const std::optional<Heard> heard = listener.Hear([&] { ASSERT_TRUE(listener.SendMidi({0x90, kMiddleC, 100})); });
    ASSERT_TRUE(heard) << "the note was not heard";
    EXPECT_GT(heard->peakLeft, kHeardPeak);
    EXPECT_GT(heard->peakRight, kHeardPeak);
    ASSERT_TRUE(listener.SendMidi({0x80, kMiddleC, 0}));
    EXPECT_TRUE(listener.WaitForSilence()) << "the note did not end";
    EXPECT_EQ(dorvu->QuitWithoutSaving(*bank), 0);
}

}  // namespace
}  // namespace e2e
