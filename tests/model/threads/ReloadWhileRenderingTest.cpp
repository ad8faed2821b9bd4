// Entering an instrument again while a render thread plays it (the
// application's reload of the playing instrument): the load rewrites the zone
// tables inside the engine's render gate, so the render never reads them
// half-written. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "../EngineTestSupport.h"
#include "../ModelTestSupport.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"

using namespace modeltest;

TEST(ReloadWhileRendering, ZonesChangeUnderARunningRender) {
    PP::HeadlessHost host;
    TempFolder folder;
    SampleSpec sample;
    sample.frames = 20000;
    sample.loopStart = 1000;
    sample.loopEnd = 19000;
    ASSERT_TRUE(WriteSample(folder / "s.wav", sample));

    std::unique_ptr<CDRE> engine = NewEngine(44100);
    DRInst inst(engine.get());
    inst.SetNumRows(2);
    SetPlayableRow(inst, 0, folder / "s.wav", kResNumWAVE, 1, 63, 60);
    SetPlayableRow(inst, 1, folder / "s.wav", kResNumWAVE, 64, 127, 60);
    ASSERT_TRUE(inst.LoadInst(0, 1, true, 0, false, false));
    engine->ready = 1;

    RenderThread render(*engine);
    // At least 200 loads, and on until the render has run beside them: a busy
    // machine may leave the render thread waiting through the first 200.
    const long blocksBefore = render.Blocks();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int i = 0; i < 200 || render.Blocks() < blocksBefore + 20; ++i) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the render thread never ran beside the loads";
        SendMidi(*engine, 0x90, 40 + i % 60, 100);
        // Edits of the playing instrument, entered again without reading samples.
        inst.SetLoopStartOffset(i % 2, i % 50);
        inst.SetLevel(i % 2, static_cast<SInt8>(60 + i % 60));
        inst.SetHiNote(0, static_cast<SInt16>(40 + i % 40));
        engine->InitNoteMap();
        ASSERT_TRUE(inst.LoadInst(0, 1, false, i % 3, false, false));
    }
    render.Stop();
    EXPECT_GT(render.Blocks(), 0);
    EXPECT_EQ(engine->Zone(0, 1).sample.level, inst.GetLevel(1));
}
