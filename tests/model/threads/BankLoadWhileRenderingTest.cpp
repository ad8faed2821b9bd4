// A bank loaded again and again while a render thread plays and MIDI program
// and bank changes arrive: the load writes every slot table inside the
// engine's render gate, so the render never reads them half-written. Run
// under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <memory>

#include "../EngineTestSupport.h"
#include "../ModelTestSupport.h"
#include "../BankFixtures.h"
#include "engine/CDRE.h"
#include "model/DRBank.h"

using namespace modeltest;

TEST(BankLoadWhileRendering, SlotsAreRewrittenUnderARunningRender) {
    PP::HeadlessHost host;
    TempFolder folder;
    ASSERT_TRUE(banktest::MakeInstrument(folder, "A", 441.0, 8000));
    ASSERT_TRUE(banktest::MakeInstrument(folder, "B", 882.0, 8000));

    std::unique_ptr<CDRE> engine = NewEngine(44100);
    DRBank bank(engine.get());
    bank.SetNumRows(3);
    for (int r = 0; r < 3; ++r) {
        banktest::SetBankRow(bank, r, SpecFor(folder / (r == 1 ? "B" : "A")),
                             {.channel = 1 + r % 2, .output = 1 + r, .level = 100, .patch = r + 1});
    }

    // The render thread also plays MIDI, as a plug-in's does between slices,
    // so voices start while the slot tables are being written.
    RenderThread render(*engine, [&engine](long n) {
        SendMidi(*engine, static_cast<int>(0x90 + n % 2), static_cast<int>(40 + n % 40), 100);
        if (n % 16 == 0) SendMidi(*engine, 0xC0, static_cast<int>(n % 3));
    });
    for (int round = 0; round < 20; ++round) {
        engine->Unload();
        engine->ready = 1;  // playing on while the bank goes in: only the gate keeps the render out
        bank.SetOutput(round % 3, 1 + round % 4);
        ASSERT_TRUE(bank.LoadBank(false, true, false, false));
        engine->ready = 1;
        render.WaitForBlocks(4);
    }
    render.Stop();
    EXPECT_EQ(engine->slotCount, 3);
    EXPECT_TRUE(engine->bankMode);
    engine->Unload();
}
