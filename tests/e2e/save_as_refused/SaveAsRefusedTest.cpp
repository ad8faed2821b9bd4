// A musician saves an instrument into a folder that may not be written: one
// alert says so, the application goes on with the instrument as it was, and
// saving it somewhere else works.
#include <gtest/gtest.h>

#include "tests/e2e/support/Scenario.h"
#include "tests/e2e/support/Sound.h"
#include "tests/model/WriteRefusal.h"

namespace e2e {
namespace {

TEST_F(Scenario, SaveAsIntoAFolderThatMayNotBeWritten) {
    const fs::path locked = home / "locked";
    fs::create_directories(locked);
    WriteRefusal refusal(locked.string());
    if (!refusal.Works()) GTEST_SKIP() << "this machine cannot refuse writing to a folder here";
    const fs::path sample = home / "low16.wav";
    ASSERT_TRUE(MakeSine(sample, 220, 44100, 16, {0.5}, 1.0));

    StartDorvu();
    const Shown untitled = UntitledInstrument();
    ChooseSample(untitled, 0, sample);
    const Box rows = InstrumentRows(untitled, 1);
    const Picture edited = screen->Settled(rows);

    const std::vector<Shown> before = screen->Windows();
    dorvu->Choose(untitled, "File", "Save As…");
    dorvu->SaveInChooser("Save As", locked / "Piano.drin");
    ExpectOneAlert(untitled, before);
    EXPECT_TRUE(dorvu->Running());
    EXPECT_FALSE(fs::exists(locked / "Piano.drin"));
    EXPECT_TRUE(screen->Find("untitled")) << "the instrument lost its window or took the refused name";
    EXPECT_EQ(screen->Capture(rows), edited) << "the instrument's row changed";

    dorvu->Choose(untitled, "File", "Save As…");
    dorvu->SaveInChooser("Save As", home / "Piano.drin");
    const std::optional<Shown> saved = screen->WaitForWindow("Piano.drin");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(fs::exists(home / "Piano.drin"));
    int questions = -1;
    EXPECT_EQ(dorvu->QuitWithoutSaving(*saved, &questions), 0);
    EXPECT_EQ(questions, 0) << "the saved instrument still counted as changed";
}

}  // namespace
}  // namespace e2e
