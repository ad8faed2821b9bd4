// A musician makes an instrument of three samples and plays it: each sample
// chosen for a row through the file chooser, its key range and root key
// typed into the cells, the instrument played from the Play menu, notes
// played on the on-screen keyboard and from a MIDI keyboard. Every note
// sounds on the output at its pitch and its level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/support/Scenario.h"
#include "tests/e2e/support/Sound.h"

namespace e2e {
namespace {

// Three samples as sox writes them: a 16-bit mono WAVE, a 24-bit stereo WAVE
// (which sox writes in the extensible format) and a 24-bit AIFF at 48 kHz,
// laid over the keyboard by their typed key ranges and root keys.
struct SampleRow {
    const char* file;
    double hertz;
    int rate, bits;
    std::vector<double> peaks;  // per channel, full scale 1
    const char *low, *high, *root;
    int rootKey;
};

const std::vector<SampleRow> kRows = {
    {"low16.wav", 220, 44100, 16, {0.5}, "C#-1", "B3", "A3", 57},
    {"stereo24.wav", 440, 44100, 24, {0.8, 0.4}, "C4", "B4", "A4", 69},
    {"high24.aif", 880, 48000, 24, {0.6}, "C5", "127", "A5", 81},
};

constexpr double kPitchTolerance = 0.01;  // relative
constexpr double kLevelTolerance = 0.03;  // relative: a step of the side gains is about 1%
constexpr int kKeyboardVelocity = 100;    // the keyboard's velocity preference at its default
constexpr unsigned char kNoteOn = 0x90, kNoteOff = 0x80;  // channel 1, the instrument's play channel

void ExpectNote(const std::optional<Heard>& heard, const SampleRow& row, int key, int velocity) {
    ASSERT_TRUE(heard) << "key " << key << " was not heard";
    const double hertz = ExpectedHertz(row.hertz, row.rootKey, key);
    EXPECT_NEAR(heard->hertzLeft / hertz, 1.0, kPitchTolerance) << "key " << key << " left: " << heard->hertzLeft;
    EXPECT_NEAR(heard->hertzRight / hertz, 1.0, kPitchTolerance) << "key " << key << " right: " << heard->hertzRight;
    // A mono sample feeds both sides; a stereo one each side from its channel.
    const Sides left = ExpectedPeaks(row.peaks.front(), velocity), right = ExpectedPeaks(row.peaks.back(), velocity);
    EXPECT_NEAR(heard->peakLeft / left.left, 1.0, kLevelTolerance) << "key " << key << " left: " << heard->peakLeft;
    EXPECT_NEAR(heard->peakRight / right.right, 1.0, kLevelTolerance) << "key " << key << " right: " << heard->peakRight;
}

TEST_F(Scenario, MakeAnInstrumentOfThreeSamplesAndPlayItFromTheKeyboardsAndMidi) {
    const fs::path samples = home / "samples";
    fs::create_directories(samples);
    for (const SampleRow& row : kRows)
        ASSERT_TRUE(MakeSine(samples / row.file, row.hertz, row.rate, row.bits, row.peaks, 4.0)) << row.file;

    StartDorvu();
    const Shown untitled = UntitledInstrument();
    const std::vector<Shown> before = screen->Windows();
    for (int r = 0; r < int(kRows.size()); ++r) {
        ChooseSample(untitled, r, samples / kRows[r].file);
        TypeInCell(untitled, r, kLowColumn, kRows[r].low);
        TypeInCell(untitled, r, kHighColumn, kRows[r].high);
        TypeInCell(untitled, r, kRootColumn, kRows[r].root);
    }
    ASSERT_FALSE(dorvu->WaitForAlert(before, 0)) << "an alert came up while the rows were made";

    Listener listener;
    ASSERT_TRUE(listener.Ok());
    dorvu->Choose(untitled, "Play", "Play Instrument");
    ASSERT_TRUE(listener.ConnectToOutput()) << "no output ports came";
    ASSERT_TRUE(listener.ConnectToMidiInput()) << "no MIDI input port";

    // The on-screen keyboard: E4 held down with the mouse, in the stereo row
    // (the click that brings the keyboard forward plays too).
    if (!screen->Find("Keyboard")) dorvu->Key(untitled, "ctrl+k");
    const std::optional<Shown> keyboard = screen->WaitForWindow("Keyboard");
    ASSERT_TRUE(keyboard);
    const int e4 = 64;
    const Spot key = KeyboardKey(*keyboard, e4);
    ExpectNote(listener.Hear([&] { screen->ButtonDown(key.x, key.y); }), kRows[1], e4, kKeyboardVelocity);
    screen->ButtonUp();
    ASSERT_TRUE(listener.WaitForSilence()) << "the keyboard's note did not end";

    // A MIDI keyboard on JACK: G3 in the 16-bit row, C6 in the 48 kHz row.
    for (const auto& [key, row] : {std::pair{55, 0}, std::pair{84, 2}}) {
        const auto note = static_cast<unsigned char>(key);
        ExpectNote(listener.Hear([&] { ASSERT_TRUE(listener.SendMidi({kNoteOn, note, 127})); }), kRows[row], key, 127);
        ASSERT_TRUE(listener.SendMidi({kNoteOff, note, 0}));
        ASSERT_TRUE(listener.WaitForSilence()) << "MIDI note " << key << " did not end";
    }
    EXPECT_EQ(dorvu->QuitWithoutSaving(untitled), 0);
}

}  // namespace
}  // namespace e2e
