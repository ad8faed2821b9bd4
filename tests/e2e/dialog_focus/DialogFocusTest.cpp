// A musician adds rows to an instrument from the Edit menu and types the
// number the moment the dialog opens, without a click into it: on a desktop
// (openbox) and on a bare X server the dialog takes the keyboard focus by
// itself, carries its title, and the typed number replaces the one offered;
// the instrument saved then holds that many more rows.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "tests/e2e/support/Scenario.h"
#include "tests/support/WindowManager.h"

namespace e2e {
namespace {

constexpr int kNewInstrumentRows = 16;  // what a new instrument starts with
constexpr int kAdded = 12;

// The row count an instrument file keeps in its first byte.
int RowsSavedIn(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const int first = in.get();
    return in ? first : -1;
}

class DialogFocus : public Scenario {
protected:
    void AddRowsTypingAtOnce(const std::string& windowManager) {
        const desktop::WindowManager manager(windowManager);
        if (windowManager != "none") {
            ASSERT_TRUE(manager.Running()) << windowManager << " did not start";
        }
        const fs::path saved = home / "Rows.drin";

        StartDorvu();
        const Shown untitled = UntitledInstrument();
        dorvu->Choose(untitled, "Edit", "Add Rows\u2026");
        const std::optional<Shown> dialog = screen->WaitForWindow("Add Rows");
        ASSERT_TRUE(dialog) << "no dialog with the title \"Add Rows\"";
        ASSERT_TRUE(WaitUntil([&] { return desktop::HasFocusWithin(dialog->id); }))
            << "the dialog did not take the keyboard focus";
        screen->Type(std::to_string(kAdded));
        screen->Keys({"Return"});
        ASSERT_TRUE(screen->WaitForNoWindow("Add Rows")) << "Return did not reach the dialog";

        dorvu->Key(untitled, "ctrl+s");
        dorvu->SaveInChooser("Save As", saved);
        const std::optional<Shown> table = screen->WaitForWindow(saved.filename().string());
        ASSERT_TRUE(table) << "the instrument was not saved";
        EXPECT_EQ(RowsSavedIn(saved), kNewInstrumentRows + kAdded);
        EXPECT_EQ(dorvu->QuitWithoutSaving(*table), 0);
    }
};

TEST_F(DialogFocus, AddRowsTakesTheNumberTypedAsItOpensUnderOpenbox) { AddRowsTypingAtOnce("openbox"); }

TEST_F(DialogFocus, AddRowsTakesTheNumberTypedAsItOpensWithoutAWindowManager) { AddRowsTypingAtOnce("none"); }

}  // namespace
}  // namespace e2e
