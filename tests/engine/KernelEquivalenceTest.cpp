// Each optimised kernel against its baseline form, on random inputs and the
// edges: the kernel sets must give the same bits.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "engine/CpuFeatures.h"
#include "engine/VoiceChoice.h"
#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

namespace {

class OptimisedKernels : public ::testing::TestWithParam<KernelSet> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam()))
            GTEST_SKIP() << "this processor lacks the " << KernelSetName(GetParam()) << " kernels";
    }
};

std::string SetName(const ::testing::TestParamInfo<KernelSet>& info) {
    return KernelSetName(info.param);
}

// Every voice sounding, with the given last outputs and states.
struct VoiceState {
    SInt32 left, right;
    bool released, held;
};

void SetVoices(CDRE& e, const std::vector<VoiceState>& voices) {
    for (int v = 0; v < kVoices; ++v) {
        const VoiceState s = v < int(voices.size()) ? voices[v] : VoiceState{0, 0, false, false};
        e.voiceLastOut[v][0] = s.left;
        e.voiceLastOut[v][1] = s.right;
        e.voiceReleased[v] = s.released;
        e.voiceHeld[v] = s.held;
    }
}

}  // namespace

TEST(KernelSets, VoiceChoiceTakesTheQuietestOfThePreferredKindLowestIndexFirst) {
    struct Case {
        const char* what;
        std::vector<VoiceState> voices;
        int limit;
        int expected;
    };
    const Case cases[] = {
        {"a released voice before any louder or quieter sounding one",
         {{5, 5, false, false}, {900, 0, true, false}, {1, 1, false, false}}, 3, 1},
        {"a held voice before a sounding one", {{5, 5, false, false}, {7, 0, false, true}}, 2, 1},
        {"the larger side counts", {{0, 100, false, false}, {99, 99, false, false}}, 2, 1},
        {"the most negative output is the loudest", {{INT_MIN, 0, false, false}, {INT_MAX, 0, false, false}}, 2, 1},
        {"equals: the lowest index", {{3, -3, false, false}, {-3, 3, false, false}, {3, 3, false, false}}, 3, 0},
        {"voices past the limit are never taken", {{9, 9, false, false}, {0, 0, true, false}}, 1, 0},
        {"the last voice of a full engine", std::vector<VoiceState>(63, VoiceState{1, 1, false, false}), 64, 63},
    };
    auto e = MakeEngine();
    for (const KernelSet set : kKernelSets) {
        if (!ProcessorRuns(set)) continue;
        for (const Case& c : cases) {
            SetVoices(*e, c.voices);
            EXPECT_EQ(QuietestVoice(*e, c.limit, set), c.expected) << c.what << ", " << KernelSetName(set);
        }
    }
}

TEST_P(OptimisedKernels, VoiceChoiceMatchesTheBaselineOnRandomVoices) {
    auto e = MakeEngine();
    std::mt19937 rng(11);
    const SInt32 edges[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX, -2};
    for (int round = 0; round < 20000; ++round) {
        std::vector<VoiceState> voices(kVoices);
        // Few distinct loudnesses in some rounds, so that ties are common.
        const bool fewLevels = round % 2 == 0;
        for (VoiceState& s : voices) {
            auto level = [&]() -> SInt32 {
                if (rng() % 8 == 0) return edges[rng() % std::size(edges)];
                return fewLevels ? SInt32(rng() % 4) - 2 : SInt32(rng());
            };
            s = {level(), level(), rng() % 4 == 0, rng() % 3 == 0};
        }
        SetVoices(*e, voices);
        const int limit = 1 + int(rng() % kVoices);
        ASSERT_EQ(QuietestVoice(*e, limit, GetParam()), QuietestVoice(*e, limit, KernelSet::Baseline))
            << "round " << round << " limit " << limit;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, OptimisedKernels, ::testing::Values(KernelSet::Avx2, KernelSet::Avx512), SetName);
