// Files that are not what they seem, given the way a user gives them: a text
// file named .wav chosen for a row, an instrument file cut short opened, a
// WAVE file given on the command line. Each gives one alert, and no row or
// window is left half made.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "tests/e2e/support/Scenario.h"
#include "tests/e2e/support/Sound.h"

namespace e2e {
namespace {

std::multiset<std::string> Names(const std::vector<Shown>& windows) {
    std::multiset<std::string> names;
    for (const Shown& w : windows)
        if (!w.name.empty()) names.insert(w.name);
    return names;
}

TEST_F(Scenario, ATextFileNamedWavChosenForARow) {
    const fs::path text = home / "notes.wav";
    std::ofstream(text) << "These are the notes for the session, not a sample.\n";

    StartDorvu();
    const Shown untitled = UntitledInstrument();
    const Box row = InstrumentRows(untitled, 1);
    const Picture empty = screen->Settled(row);
    const std::vector<Shown> before = screen->Windows();
    ChooseSample(untitled, 0, text);
    ExpectOneAlert(untitled, before);
    EXPECT_TRUE(WaitUntil([&] { return screen->Capture(row) == empty; })) << "the row took the file";
    int questions = -1;
    EXPECT_EQ(dorvu->QuitWithoutSaving(untitled, &questions), 0);
    EXPECT_EQ(questions, 0) << "the instrument counted as changed";
}

TEST_F(Scenario, AnInstrumentCutShortOpened) {
    const fs::path sample = home / "low16.wav", cut = home / "Cut.drin";
    ASSERT_TRUE(MakeSine(sample, 220, 44100, 16, {0.5}, 1.0));

    // An instrument of one row, saved and closed, then cut in the middle of its rows.
    StartDorvu();
    const Shown untitled = UntitledInstrument();
    ChooseSample(untitled, 0, sample);
    dorvu->Key(untitled, "ctrl+s");
    dorvu->SaveInChooser("Save As", cut);
    const std::optional<Shown> saved = screen->WaitForWindow(cut.filename().string());
    ASSERT_TRUE(saved);
    dorvu->Key(*saved, "ctrl+w");
    ASSERT_TRUE(screen->WaitForNoWindow(cut.filename().string()));
    fs::resize_file(cut, fs::file_size(cut) / 2);

    const std::optional<Shown> keyboard = screen->WaitForWindow("Keyboard");  // the window left open; its menu keys act
    ASSERT_TRUE(keyboard);
    const std::vector<Shown> before = screen->Windows();
    dorvu->Key(*keyboard, "ctrl+o");
    dorvu->OpenInChooser("Open", cut);
    ExpectOneAlert(*keyboard, before);
    EXPECT_EQ(Names(screen->Windows()), Names(before)) << "a window was left from the open";
    EXPECT_EQ(dorvu->QuitWithoutSaving(*keyboard), 0);
}

TEST_F(Scenario, AWaveFileGivenOnTheCommandLine) {
    const fs::path sample = home / "low16.wav";
    ASSERT_TRUE(MakeSine(sample, 220, 44100, 16, {0.5}, 1.0));

    StartDorvu({sample.string()});
    // The application's own windows come up as at every start; the file gets an alert.
    const std::optional<Shown> keyboard = screen->WaitForWindow("Keyboard");
    ASSERT_TRUE(keyboard);
    ExpectOneAlert(*keyboard, {});
    const std::multiset<std::string> names = Names(screen->Windows());
    EXPECT_EQ(names.count("Choose a Folder"), 0u) << "the file was taken for an import";
    EXPECT_EQ(names.count(sample.filename().string()), 0u) << "a window was made of the file";
    EXPECT_EQ(dorvu->QuitWithoutSaving(*keyboard), 0);
}

}  // namespace
}  // namespace e2e
