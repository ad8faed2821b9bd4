// Banks loaded into the engine and played from MIDI: slots in row order with
// their output pairs, levels, pans, patches and banks; program and bank
// changes that pick slots; open documents; missing and failing instruments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "EngineTestSupport.h"
#include "ModelTestSupport.h"
#include "BankFixtures.h"
#include "engine/CDRE.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/powerplant/UDesktop.h"

using namespace modeltest;

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 8192;

constexpr std::size_t kAttackFrames = 2048;  // levels and periods are measured after these

// A bank row: instrument, channel, output, patch, bank.
struct RowSpec {
    std::string instrument;
    int channel, output, patch, bank;
    int level = 127;
};

class BankLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        DRDoc::fLastFile = FSSpec{};
        engine = NewMeasuringEngine(kRate);
        MakeInstrument("A", 441.0);   // a period of 100 frames at key 60
        MakeInstrument("B", 882.0);   // 50 frames
        MakeInstrument("C", 220.5);   // 200 frames
        host.ClearRecords();
    }

    void MakeInstrument(const std::string& name, double hertz, int frames = kRate) {
        ASSERT_TRUE(banktest::MakeInstrument(folder, name, hertz, frames));
    }

    void SetRow(DRBank& bank, int row, const RowSpec& spec) {
        banktest::SetBankRow(bank, row, SpecFor(folder / spec.instrument),
                             {.channel = spec.channel, .output = spec.output, .level = spec.level,
                              .patch = spec.patch, .bank = spec.bank});
    }

    // Saves a bank of these rows and gives its file.
    FSSpec SaveBank(const std::vector<RowSpec>& rows) {
        EXPECT_TRUE(banktest::SaveBankFile(folder / "bank", static_cast<int>(rows.size()), [&](DRBank& bank) {
            for (std::size_t r = 0; r < rows.size(); ++r) SetRow(bank, static_cast<int>(r), rows[r]);
        }));
        return SpecFor(folder / "bank");
    }

    Rendered Render(int frames = kFrames) { return RenderFrames(*engine, frames); }

    // Plays key 60 on a channel (1..16) and says which pair sounded and its period.
    std::pair<int, double> Play(int channel) {
        SendMidi(*engine, 0x90 + channel - 1, 60, 127);
        const Rendered r = Render();
        SendMidi(*engine, 0x80 + channel - 1, 60, 0);
        SendMidi(*engine, 0xB0 + channel - 1, 120, 0);  // all sound off: the next play starts from silence
        Render(256);
        int sounding = -1;
        for (int p = 0; p < kOutputPairs; ++p) {
            const double level = Rms(r.left[p], kAttackFrames, kFrames) + Rms(r.right[p], kAttackFrames, kFrames);
            if (level == 0) continue;
            EXPECT_EQ(sounding, -1) << "more than one pair sounds";
            sounding = p;
        }
        return {sounding, sounding >= 0 ? Period(r.left[sounding], kAttackFrames, kFrames) : 0.0};
    }

    TempFolder folder;
    PP::HeadlessHost host;
    std::unique_ptr<CDRE> engine;
};

TEST_F(BankLoadTest, ThreeInstrumentsPlayOnTheirChannelsAndPairsAndPatchesPickSlots) {
    const FSSpec spec = SaveBank({{"A", 1, 1, 1, 1},
                                  {"B", 2, 2, 9, 1, -1},  // no level: not valid, takes no slot
                                  {"B", 2, 2, 2, 1},
                                  {"C", 3, 3, 3, 2}});
    DRBank bank(spec, engine.get());
    RegisterProgressWindow();
    ASSERT_TRUE(bank.LoadBank(false, true, true, false));
    EXPECT_TRUE(host.Alerts().empty());
    EXPECT_TRUE(host.TextWasDrawn("Loading Dorvu Bank..."));
    EXPECT_TRUE(UDesktop::Windows().empty());
    EXPECT_EQ(engine->slotCount, 3);
    EXPECT_TRUE(engine->bankMode);
    EXPECT_EQ(engine->renderGate.Depth(), 0);
    const UInt8 outputs[] = {0, 1, 2}, patches[] = {1, 2, 3}, banks[] = {1, 1, 2};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(engine->slotOutput[s], outputs[s]) << s;
        EXPECT_EQ(engine->slotPatch[s], patches[s]) << s;
        EXPECT_EQ(engine->slotBank[s], banks[s]) << s;
        EXPECT_EQ(engine->slotLevel[s], 127) << s;
        EXPECT_EQ(engine->slotPan[s], 64) << s;
    }
    EXPECT_EQ(engine->channelBank[2], 2);
    engine->ready = 1;

    struct Expect {
        int channel, pair;
        double period;
    };
    for (const Expect& e : {Expect{1, 0, 100.0}, Expect{2, 1, 50.0}, Expect{3, 2, 200.0}}) {
        const auto [pair, period] = Play(e.channel);
        EXPECT_EQ(pair, e.pair) << e.channel;
        EXPECT_NEAR(period, e.period, 0.5) << e.channel;
    }
    EXPECT_EQ(Play(4).first, -1);  // no row on channel 4

    SendMidi(*engine, 0xC0, 1);  // channel 1, program 2 of bank 1: the slot of row 2 (B, pair 1)
    auto [pair, period] = Play(1);
    EXPECT_EQ(pair, 1);
    EXPECT_NEAR(period, 50.0, 0.5);

    SendMidi(*engine, 0xB0, 0, 1);  // bank 2, then program 3: the slot of row 3 (C, pair 2)
    SendMidi(*engine, 0xC0, 2);
    std::tie(pair, period) = Play(1);
    EXPECT_EQ(pair, 2);
    EXPECT_NEAR(period, 200.0, 0.5);

    SendMidi(*engine, 0xC0, 0);  // program 1 of bank 2: no slot answers, the channel falls silent
    EXPECT_EQ(Play(1).first, -1);
}

TEST_F(BankLoadTest, OutputNoneAndUnsetOutputsPlayIntoTheFirstPair) {
    DRBank bank(engine.get());
    bank.SetNumRows(2);
    SetRow(bank, 0, {"A", 1, 0, 1, 1});  // output none
    SetRow(bank, 1, {"B", 2, 4, 2, 1});
    ASSERT_TRUE(bank.LoadBank(false, true, false, false));
    EXPECT_EQ(engine->slotOutput[0], 0);
    EXPECT_EQ(engine->slotOutput[1], 3);
    engine->ready = 1;
    EXPECT_EQ(Play(1).first, 0);
    EXPECT_EQ(Play(2).first, 3);

    engine->Unload();
    ASSERT_TRUE(bank.LoadBank(false, false, false, false));
    EXPECT_EQ(engine->slotOutput[1], 0);
}

TEST_F(BankLoadTest, LaterRowOnAChannelSetsItsBankAndChannelZeroRowsOnlyAnswerPrograms) {
    DRBank bank(engine.get());
    bank.SetNumRows(3);
    SetRow(bank, 0, {"A", 5, 1, 1, 3});
    SetRow(bank, 1, {"B", 5, 2, 1, 7});
    SetRow(bank, 2, {"C", 0, 3, 4, 7});  // no channel: a slot, but no note map
    ASSERT_TRUE(bank.LoadBank(false, true, false, false));
    EXPECT_EQ(engine->channelBank[4], 7);
    EXPECT_EQ(engine->slotCount, 3);
    engine->ready = 1;

    SendMidi(*engine, 0xC4, 3);  // channel 5, program 4 of its bank 7: the channel-0 row's slot
    const auto [pair, period] = Play(5);
    EXPECT_EQ(pair, 2);
    EXPECT_NEAR(period, 200.0, 0.5);
}

TEST_F(BankLoadTest, BankWithoutValidRowsLoadsNothingButStillSetsBankMode) {
    DRBank bank(engine.get());
    bank.SetNumRows(2);
    SetRow(bank, 0, {"A", 1, 1, 1, 1, -1});
    ASSERT_TRUE(bank.LoadBank(false, true, false, false));
    EXPECT_EQ(engine->slotCount, 0);
    EXPECT_TRUE(engine->bankMode);
}

TEST_F(BankLoadTest, MissingInstrumentIsReportedAndTheRestOfTheBankPlays) {
    const FSSpec spec = SaveBank({{"A", 1, 1, 1, 1}, {"B", 2, 2, 2, 1}, {"C", 3, 3, 3, 1}});
    std::filesystem::remove(folder / "B");
    DRBank bank(spec, engine.get());
    EXPECT_TRUE(SawAlert(host, "Please find the file:"));
    EXPECT_TRUE(SawAlert(host, "B"));
    ASSERT_TRUE(bank.LoadBank(false, true, false, false));  // the user found nothing: row 2 is empty
    EXPECT_EQ(engine->slotCount, 2);
    engine->ready = 1;
    EXPECT_EQ(Play(1).first, 0);
    EXPECT_EQ(Play(2).first, -1);
    EXPECT_EQ(Play(3).first, 2);
}

TEST_F(BankLoadTest, InstrumentGoneAfterTheBankWasReadIsReportedWithItsRowAndTheRestPlays) {
    const FSSpec spec = SaveBank({{"A", 1, 1, 1, 1}, {"B", 2, 2, 2, 1}, {"C", 3, 3, 3, 1}});
    DRBank bank(spec, engine.get());
    std::filesystem::remove(folder / "B");  // gone after the bank was read
    host.ClearRecords();
    RegisterProgressWindow();
    ASSERT_TRUE(bank.LoadBank(false, true, true, false));
    EXPECT_TRUE(host.TextWasDrawn("Loading Dorvu Bank..."));
    EXPECT_TRUE(UDesktop::Windows().empty());
    EXPECT_TRUE(SawAlert(host, "Error opening Dorvu file:"));
    EXPECT_TRUE(SawAlert(host, "Error loading the instrument of bank row 2"));
    EXPECT_EQ(engine->slotCount, 2);  // the gone row takes no slot: C is in slot 1
    EXPECT_EQ(engine->slotPatch[1], 3);
    EXPECT_EQ(engine->slotOutput[1], 2);
    EXPECT_TRUE(engine->bankMode);
    EXPECT_EQ(engine->renderGate.Depth(), 0);
    engine->ready = 1;
    EXPECT_EQ(Play(1).first, 0);
    EXPECT_EQ(Play(2).first, -1);
    const auto [pair, period] = Play(3);
    EXPECT_EQ(pair, 2);
    EXPECT_NEAR(period, 200.0, 0.5);
}

TEST_F(BankLoadTest, InstrumentThatFailsWhileLoadingIsReportedWithItsRowAndStopsTheLoad) {
    const FSSpec spec = SaveBank({{"A", 1, 1, 1, 1}, {"B", 2, 2, 2, 1}, {"C", 3, 3, 3, 1}});
    DRBank bank(spec, engine.get());
    // A sample whose file fails its query throws out of the instrument's load.
    std::ofstream(folder / "broken.aif", std::ios::binary) << "FORM";
    {
        DRInst broken(nullptr);
        FSSpec brokenSpec = SpecFor(folder / "B");
        ASSERT_TRUE(broken.OpenFile(brokenSpec, fsRdWrPerm));
        broken.SetSndFile(0, SpecFor(folder / "broken.aif"));
        broken.SetResNum(0, kResNumAIFF);
        broken.DoSave();
    }
    engine->Unload();
    host.ClearRecords();
    RegisterProgressWindow();
    EXPECT_FALSE(bank.LoadBank(false, true, true, false));
    EXPECT_TRUE(SawAlert(host, "Error loading the instrument of bank row 2"));
    EXPECT_EQ(engine->slotCount, 1);
    EXPECT_TRUE(UDesktop::Windows().empty());
    EXPECT_EQ(engine->renderGate.Depth(), 0);
}

TEST_F(BankLoadTest, OpenInstrumentDocumentsPlayWithTheirEditsAndOnlyInstrumentsCount) {
    DRBank bank(engine.get());
    bank.SetNumRows(2);
    SetRow(bank, 0, {"A", 1, 1, 1, 1});
    SetRow(bank, 1, {"B", 2, 2, 2, 1});

    DRInst openA(engine.get());  // an open instrument with an unsaved edit: an octave up
    FSSpec a = SpecFor(folder / "A");
    ASSERT_TRUE(openA.OpenFile(a, fsRdWrPerm));
    openA.SetPitch(0, 48);
    DRBank openB(nullptr);  // a document of B's file that is not an instrument
    FSSpec b = SpecFor(folder / "B");
    openB.OpenFile(b, fsRdPerm);
    host.ClearRecords();

    ASSERT_TRUE(bank.LoadBank(true, true, false, false));
    engine->ready = 1;
    EXPECT_NEAR(Play(1).second, 50.0, 0.5);  // the edit plays
    EXPECT_NEAR(Play(2).second, 50.0, 0.5);  // B read from its file

    engine->Unload();
    ASSERT_TRUE(bank.LoadBank(false, true, false, false));
    engine->ready = 1;
    EXPECT_NEAR(Play(1).second, 100.0, 0.5);  // without open documents: the saved file
}

TEST_F(BankLoadTest, BankOf256RowsFillsEverySlotAndTheLastIsReachable) {
    MakeInstrument("Short", 441.0, 4096);
    std::vector<RowSpec> rows;
    for (int r = 0; r < 256; ++r) rows.push_back({"Short", 1, 1, r % 128 + 1, r / 128 + 1});
    rows[255].output = 4;
    const FSSpec spec = SaveBank(rows);
    DRBank bank(spec, engine.get());
    ASSERT_EQ(bank.GetNumRows(), 256);
    const UInt64 loadsBefore = TSampleStore::Shared().Loads();
    ASSERT_TRUE(bank.LoadBank(false, true, false, false));
    EXPECT_EQ(engine->slotCount, 256);
    // One sample file behind every slot: read once, one copy for all.
    EXPECT_EQ(TSampleStore::Shared().Loads() - loadsBefore, 1u);
    for (int s = 0; s < 256; ++s) {
        ASSERT_EQ(engine->zoneCount[s], 1) << s;
        ASSERT_EQ(engine->Zone(s, 0).sample.data, engine->Zone(0, 0).sample.data) << s;
    }
    engine->ready = 1;
    SendMidi(*engine, 0xB0, 0, 1);  // bank 2, program 128: row 255
    SendMidi(*engine, 0xC0, 127);
    EXPECT_EQ(Play(1).first, 3);
}

}  // namespace
