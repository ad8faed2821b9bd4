// The engine's renderer against the plain reference renderer, bit for bit, on
// random scenes: notes, controllers, filters, LFOs, loops, every sample format
// and slices of any length.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/CpuFeatures.h"
#include "tests/engine/RandomScene.h"
#include "tests/engine/ReferenceRenderer.h"

using namespace enginetest;

namespace {

// One scene: the seed for scene, events and slices, whether some blocks render fewer than 32
// frames, whether zone 0 of each slot is long, how many blocks run, and whether zone 0 is
// streamed.
struct ComparisonCase {
    unsigned seed;
    bool shortSlices;
    bool longZones;
    int blocks;
    bool streams;  // zones streamed from files
};


class ReferenceComparison : public ::testing::TestWithParam<std::tuple<ComparisonCase, KernelSet>> {};

// Seed 3 with short slices gives "Seed3ShortSlices_" followed by the kernel set's name.
std::string CaseName(const ::testing::TestParamInfo<ReferenceComparison::ParamType>& info) {
    const auto& [c, kernels] = info.param;
    return "Seed" + std::to_string(c.seed) + (c.shortSlices ? "ShortSlices" : "") + (c.longZones ? "LongZones" : "") +
           (c.streams ? "Streamed" : "") + "_" + KernelSetName(kernels);
}

// Free voices are compared only by channel. The LFO value is compared by its bits, so even 0
// against -0 fails.
void ExpectSameVoices(const CDRE& e, const ReferenceRenderer& reference, int block) {
    for (int v = 0; v < kVoices; ++v) {
        const ReferenceRenderer::VoiceState want = reference.Voice(v);
        ASSERT_EQ(e.voiceChannel[v], want.channel) << "voice " << v << " block " << block;
        if (want.channel == kFreeVoice) continue;
        ASSERT_EQ(e.voicePos[v], want.pos) << "voice " << v << " block " << block;
        ASSERT_EQ(e.voicePos64[v], want.pos64) << "voice " << v << " block " << block;
        ASSERT_EQ(e.envLevel[v], want.envLevel) << "voice " << v << " block " << block;
        ASSERT_EQ(e.voiceLastOut[v][0], want.lastOut[0]) << "voice " << v << " block " << block;
        ASSERT_EQ(e.voiceLastOut[v][1], want.lastOut[1]) << "voice " << v << " block " << block;
        ASSERT_EQ(std::memcmp(&e.lfoValue[v], &want.lfoValue, sizeof(float)), 0) << "voice " << v;
    }
}

}  // namespace

TEST_P(ReferenceComparison, SameBitsAsTheReference) {
    const auto& [c, kernels] = GetParam();
    // A kernel set that the processor cannot run is skipped rather than failed.
    if (!ProcessorRuns(kernels)) GTEST_SKIP() << "this processor lacks the " << KernelSetName(kernels) << " kernels";
    StKernelCeiling ceiling(kernels);
    // The same scene loaded twice: into the engine under test, and into one
    // that only holds the reference renderer's data.
    auto engine = MakeEngine();
    auto loaded = MakeEngine();
    // Two generators with one seed are needed because BuildRandomScene consumes its generator;
    // each engine then sees the same sequence of picks.
    std::mt19937 sceneA(c.seed), sceneB(c.seed);
    SceneOptions options;
    options.longZones = c.longZones;
    // mkdtemp replaces the X's in place, so folder then names the new directory.
    char folder[] = "/tmp/engine-scene-XXXXXX";
    if (c.streams) {
        ASSERT_NE(mkdtemp(folder), nullptr);
        options.streamFolder = folder;
    }
    BuildRandomScene(*engine, sceneA, options);
    BuildRandomScene(*loaded, sceneB, options);
    ReferenceRenderer reference(*loaded);

    // Events and slices draw from their own generators, so their streams do not shift with how
    // many picks the scene took.
    std::mt19937 events(c.seed * 7 + 1);
    std::mt19937 slices(c.seed * 13 + 5);
    int soundingBlocks = 0, mostVoices = 0, streamingBlocks = 0;
    for (int block = 0; block < c.blocks; ++block) {
        // The reference queues first and takes its copy before ProcessPacket can rewrite p in
        // place.
        for (DorvuMIDIPacket p : RandomEvents(events, options.slots)) {
            reference.Queue(p);
            engine->ProcessPacket(&p);
        }
        // With short slices, one block in three renders 1 to 32 frames; both draws come from
        // slices.
        const int n = c.shortSlices && slices() % 3 == 0 ? int(slices() % 32) + 1 : 32;
        SInt32 got[4][2][32], want[4][2][32];
        engine->CalcAudioBuffer(got, n);
        reference.Render(want, n);
        // The whole 4 by 2 by 32 array is compared, including frames past n, which the reference
        // zeroes.
        ASSERT_EQ(std::memcmp(got, want, sizeof got), 0) << "block " << block << " n " << n;
        // The reference reads streamed frames from the files; the engine's
        // rings must have them whenever a voice reaches them.
        if (c.streams) {
            // The engine's streams get up to 10 seconds before the voices are compared and the
            // next block asks for frames.
            ASSERT_TRUE(engine->WaitForStreams(std::chrono::seconds(10)));
        }
        ExpectSameVoices(*engine, reference, block);
        bool sounding = false;
        // A block counts as sounding when the last rendered frame of any pair is nonzero on either
        // side.
        for (int p = 0; p < 4; ++p) sounding = sounding || got[p][0][n - 1] != 0 || got[p][1][n - 1] != 0;
        soundingBlocks += sounding;
        mostVoices = std::max(mostVoices, ActiveVoices(*engine));
        bool streaming = false;
        for (int v = 0; v < kVoices; ++v)
            streaming = streaming || (engine->voiceStream[v] && engine->voiceStream[v]->Ready() > 0);
        streamingBlocks += streaming;
    }
    // The scene must really play: a silent comparison proves nothing.
    EXPECT_GT(soundingBlocks, c.blocks / 4);
    EXPECT_GT(mostVoices, 4);
    if (c.streams) {
        EXPECT_GT(streamingBlocks, 100);  // frames really came from the files
        // Both engines are unloaded before the folder holding their files is removed.
        engine->Unload();
        loaded->Unload();
        std::filesystem::remove_all(options.streamFolder);
    }
}

// Ten scenes, each run with every kernel set. Seeds 9 and 10 stream and run 4000 blocks; the
// long-zone scenes run 1500.
INSTANTIATE_TEST_SUITE_P(Scenes, ReferenceComparison,
                         ::testing::Combine(::testing::Values(ComparisonCase{1, false, false, 3000, false},
                                                              ComparisonCase{2, false, false, 3000, false},
                                                              ComparisonCase{3, true, false, 3000, false},
                                                              ComparisonCase{4, true, false, 3000, false},
                                                              ComparisonCase{5, false, true, 1500, false},
                                                              ComparisonCase{6, true, true, 1500, false},
                                                              ComparisonCase{7, false, false, 3000, false},
                                                              ComparisonCase{8, true, true, 1500, false},
                                                              ComparisonCase{9, false, false, 4000, true},
                                                              ComparisonCase{10, true, false, 4000, true}),
                                            ::testing::ValuesIn(kKernelSets)),
                         CaseName);
