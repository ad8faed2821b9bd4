// Banks in the plug-ins: read only for one load, every command taken and
// ignored, loaded as the VST plug-in does (no progress window).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "../EngineTestSupport.h"
#include "../ModelTestSupport.h"
#include "../BankFixtures.h"
#include "engine/CDRE.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"

using namespace modeltest;

namespace {

// SetUp clears `DRDoc::fLastFile`, makes a 44100 engine, and writes `i.drin` into the folder. Each
// test then builds its bank around that instrument.
class PluginBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        DRDoc::fLastFile = FSSpec{};
        engine = NewEngine(44100);
        ASSERT_TRUE(banktest::MakeInstrument(folder, "i.drin", 441.0));
    }

    TempFolder folder;
    PP::HeadlessHost host;
    std::unique_ptr<CDRE> engine;
};

// Rows ask for output 4, and the engine slot reads 3. With two rows loaded, the engine is in bank
// mode.
TEST_F(PluginBankTest, BankReadForOneLoadPlaysItsRows) {
    ASSERT_TRUE(banktest::SaveBankFile(folder / "b.drbn", 2, [&](DRBank& bank) {
        for (int r = 0; r < 2; ++r) {
            banktest::SetBankRow(bank, r, SpecFor(folder / "i.drin"),
                                 {.channel = r + 1, .output = 4, .level = 100, .patch = r + 1});
        }
    }));
    DRBank bank(SpecFor(folder / "b.drbn"), engine.get());
    EXPECT_TRUE(bank.IsReadOnly());
    ASSERT_TRUE(bank.LoadBank(false, true, false, false));
    EXPECT_EQ(engine->slotCount, 2);
    EXPECT_TRUE(engine->bankMode);
    EXPECT_EQ(engine->slotOutput[1], 3);
    EXPECT_EQ(engine->slotLevel[1], 100);
    EXPECT_TRUE(host.Alerts().empty());
}

// Every listed command is accepted, even those that do nothing; only `cmd_PlayBank` reports
// enabled.
TEST_F(PluginBankTest, EveryCommandIsTakenAndOnlyPlayIsEnabled) {
    DRBank bank(engine.get());
    const CommandT commands[] = {cmd_DocChanged, cmd_PlayBank, cmd_OpenRowInst, cmd_Save};
    for (CommandT command : commands) EXPECT_TRUE(bank.ObeyCommand(command, nullptr)) << command;
    for (CommandT command : commands) {
        Boolean enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name{};
        bank.FindCommandStatus(command, enabled, usesMark, mark, name);
        EXPECT_EQ(bool(enabled), command == cmd_PlayBank) << command;
    }
}

TEST_F(PluginBankTest, UnreadableBankThrowsAfterSayingWhy) {
    std::ofstream(folder / "bad.drbn", std::ios::binary).write("\3\1", 2);  // three rows promised, none there
    // The constructor itself throws, and it shows the error alert before throwing.
    EXPECT_THROW(DRBank(SpecFor(folder / "bad.drbn"), engine.get()), LException);
    EXPECT_TRUE(SawAlert(host, "Error reading Dorvu file:"));
}

}  // namespace
