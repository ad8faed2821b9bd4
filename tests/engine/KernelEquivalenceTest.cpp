// Each optimised kernel against its baseline form, on random inputs and the
// edges: the kernel sets must give the same bits.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "engine/CNewLowPass.h"
#include "engine/CpuFeatures.h"
#include "engine/RenderKernels.h"
#include "engine/RenderWork.h"
#include "engine/VoiceChoice.h"
#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

namespace {

// The fixture is parameterised by kernel set, and SetUp skips any set this processor cannot run,
// so each test only compares a runnable set against Baseline.
class OptimisedKernels : public ::testing::TestWithParam<KernelSet> {
protected:
    void SetUp() override {
        if (!ProcessorRuns(GetParam()))
            GTEST_SKIP() << "this processor lacks the " << KernelSetName(GetParam()) << " kernels";
    }
};

// This is the name generator for the instantiation, so each test name carries its kernel set's
// name.
std::string SetName(const ::testing::TestParamInfo<KernelSet>& info) {
    return KernelSetName(info.param);
}

// Every voice sounding, with the given last outputs and states.
struct VoiceState {
    SInt32 left, right;
    bool released, held;
};

// SetVoices writes every voice slot: indices past the vector get zero outputs and are neither
// released nor held.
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

// QuietestVoice prefers a released voice over a sounding one, and a held voice over a sounding
// one. Loudness is the larger side, and INT_MIN counts as louder than INT_MAX. Ties go to the
// lowest index, and only voices below the limit count. In the last case, the 63 given voices
// output 1, so index 63, left at {0,0} by SetVoices, is the quietest.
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
    // One engine serves every case, since SetVoices overwrites all voices each time.
    auto e = MakeEngine();
    // Baseline is in this loop too, so the table checks the reference as well as each optimised
    // set.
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
    // The fixed seed makes a failing round reproducible from its reported number.
    std::mt19937 rng(11);
    const SInt32 edges[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX, -2};
    for (int round = 0; round < 20000; ++round) {
        std::vector<VoiceState> voices(kVoices);
        // Few distinct loudnesses in some rounds, so that ties are common.
        const bool fewLevels = round % 2 == 0;
        for (VoiceState& s : voices) {
            auto level = [&]() -> SInt32 {
                // One draw in eight is an edge value, so INT_MIN and its neighbours meet each
                // other often.
                if (rng() % 8 == 0) return edges[rng() % std::size(edges)];
                // The few-levels rounds give values from -2 to 1.
                return fewLevels ? SInt32(rng() % 4) - 2 : SInt32(rng());
            };
            // Released (one in four) and held (one in three) are drawn independently, so a voice
            // can be both.
            s = {level(), level(), rng() % 4 == 0, rng() % 3 == 0};
        }
        SetVoices(*e, voices);
        // The limit covers 1 to kVoices.
        const int limit = 1 + int(rng() % kVoices);
        ASSERT_EQ(QuietestVoice(*e, limit, GetParam()), QuietestVoice(*e, limit, KernelSet::Baseline))
            << "round " << round << " limit " << limit;
    }
}

namespace {

// Sample bytes that hold full-scale jumps between neighbouring frames as
// often as ordinary values, so that interpolation products reach 2^32.
std::vector<char> SampleData(std::mt19937& rng, size_t bytes) {
    std::vector<char> data(bytes);
    const char edges[] = {char(0x7F), char(0x80), char(0xFF), 0};
    // Each group of four bytes comes from one 32-bit draw; the last group may be partial, which
    // the i + k < bytes check allows for.
    for (size_t i = 0; i < bytes; i += 4) {
        const UInt32 r = rng();
        for (size_t k = 0; k < 4 && i + k < bytes; ++k) {
            const UInt32 bits = r >> (8 * k);
            // When bit 4 is set, the byte is one of the four edges chosen by the low two bits;
            // otherwise it is a shifted mix of the draw's bits, truncated to a char.
            data[i + k] = (bits & 0x10) ? edges[bits & 3] : char(bits >> 6 | bits << 2);
        }
    }
    return data;
}

struct FetchShape {
    int bytes, channels;
};

}  // namespace

// Positions are fixed point with 12 fractional bits, and rel is the fraction of the first frame.
TEST_P(OptimisedKernels, FetchMatchesTheBaselineAtEveryStepAndAtTheEdgesOfMemory) {
    // (Steps of 2.5 to 6 frames: the limits of a window per quarter of a
    // chunk's lanes for the wider samples.)
    const UInt32 steps[] = {0,     1,     2047,  4095,  4096,  4097,  5000,  6144,  8191,  8192,   8193,  9000,
                            10240, 12288, 16383, 16384, 18000, 20000, 22000, 23000, 24576, 30000, 65536, 200000,
                            UInt32(kPlainIncrementLimit - 1)};
    const int lengths[] = {1, 2, 7, 15, 16, 17, 24, 31, 32};
    const FetchShape shapes[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}};
    std::mt19937 rng(5);
    for (const FetchShape shape : shapes) {
        const UInt32 stride = UInt32(shape.bytes * shape.channels);
        for (const UInt32 inc : steps) {
            for (const int n : lengths) {
                // (Steps of many frames read megabytes: fewer rounds for them.)
                for (int round = 0; round < (inc > 100000 ? 2 : 6); ++round) {
                    const UInt32 rel = round == 0 ? 0 : round == 1 ? 4095 : UInt32(rng() % 4096);
                    // The frames the block reads, up to the last one's partner, end
                    // the memory exactly (a sample's or loop's end), or lie well inside it.
                    const UInt64 lastPartner = ((rel + UInt64(n - 1) * inc) >> 12) + 1;
                    // before is zero on odd rounds and after is zero unless the round is a
                    // multiple of 3; when after is zero, the reads end exactly at the buffer's
                    // end.
                    const UInt64 before = round % 2 ? 0 : rng() % 40, after = round % 3 ? 0 : rng() % 200;
                    std::vector<char> memory = SampleData(rng, 4 + (before + lastPartner + 1 + after) * stride);
                    // The frames start after the four-byte lead and the before frames, and the
                    // last field is the number of bytes from that start to the end of the buffer.
                    const TBlockFrames block{memory.data() + 4 + before * stride, rel, inc, UInt32(shape.bytes),
                                             stride, (lastPartner + 1 + after) * stride};
                    // Only the first shape.channels rows are compared.
                    SInt32 want[2][kBlockFrames] = {}, got[2][kBlockFrames] = {};
                    FetchPlain(block, n, want[0], want[1], KernelSet::Baseline);
                    FetchPlain(block, n, got[0], got[1], GetParam());
                    for (int c = 0; c < shape.channels; ++c)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ(got[c][i], want[c][i])
                                << shape.bytes << "-byte " << shape.channels << "-channel, step " << inc << ", rel "
                                << rel << ", " << n << " frames: channel " << c << " frame " << i;
                }
            }
        }
    }
}

namespace {

// Full-scale samples and the values next to them, as often as ordinary ones.
SInt32 ExtremeOrAny(std::mt19937& rng) {
    // One draw in three is an edge value; otherwise the value is a random word shifted right by 0
    // to 11 bits, so magnitudes of every size occur.
    const SInt32 edges[] = {INT_MIN, INT_MIN + 1, -8388608, -1, 0, 1, 8388607, INT_MAX};
    return rng() % 3 == 0 ? edges[rng() % std::size(edges)] : SInt32(rng()) >> (rng() % 12);
}

// A filter as a voice gets it: a cutoff (sometimes 0 or past the Nyquist
// frequency), a resonance, a gain word's factor, a sample rate, and a history
// that may be far outside the sample range (its outputs then saturate).
void RandomFilter(std::mt19937& rng, CNewLowPass& f) {
    const float cutoffs[] = {0.0f, 20.0f, 22050.0f, 60000.0f};
    // The rate lies between 8000 and 96000.
    f.SetSampleRate(float(8000 + rng() % 88001));
    // The resonance runs from 1.0 to 11.0 in tenths, and the gain factor is 10^(k/100) for k in
    // -100 to 100, from 0.1 to 10.
    f.set_parameters(rng() % 4 == 0 ? cutoffs[rng() % 4] : float(1 + rng() % 30000), float(rng() % 101) / 10.0f + 1.0f,
                     std::pow(10.0f, float(int(rng() % 201) - 100) / 100.0f));
    f.PrepareCoefficients();
    // The history is set after PrepareCoefficients. One value in four is a full 32-bit word times
    // 4, which lies far beyond the sample range; the rest are within 24 bits.
    auto history = [&] { return rng() % 4 == 0 ? float(SInt32(rng())) * 4.0f : float(SInt32(rng()) >> 8); };
    for (const FilterField h : {kFilterX1, kFilterX2, kFilterY1, kFilterY2}) f.At(h) = history();
}

bool SameFilterHistory(const CNewLowPass& a, const CNewLowPass& b) {
    const float ha[4] = {a.Get(kFilterX1), a.Get(kFilterX2), a.Get(kFilterY1), a.Get(kFilterY2)},
                hb[4] = {b.Get(kFilterX1), b.Get(kFilterX2), b.Get(kFilterY1), b.Get(kFilterY2)};
    // The float bits are compared with memcmp, so the histories must agree bit for bit, not merely
    // be equal as numbers.
    return std::memcmp(ha, hb, sizeof ha) == 0;
}

}  // namespace

TEST_P(OptimisedKernels, FiltersMatchTheBaselineLaneForLane) {
    // The lane counts straddle 8, 16 and 32, so both full vector groups and leftover lanes are
    // exercised.
    const int laneCounts[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 128};
    const int lengths[] = {1, 3, 8, 15, 16, 17, 31, 32};
    std::mt19937 rng(9);
    for (const int count : laneCounts) {
        for (const int n : lengths) {
            std::vector<CNewLowPass> want(count), got(count);
            std::vector<std::array<SInt32, kBlockFrames>> wantRows(count), gotRows(count);
            std::vector<TFilterLane> wantLanes, gotLanes;
            for (int l = 0; l < count; ++l) {
                RandomFilter(rng, want[l]);
                // got[l] starts as a copy of want[l], so both kernels begin from the same
                // coefficients, history and input row.
                got[l] = want[l];
                for (SInt32& x : wantRows[l]) x = ExtremeOrAny(rng);
                gotRows[l] = wantRows[l];
                wantLanes.push_back({wantRows[l].data(), &want[l]});
                gotLanes.push_back({gotRows[l].data(), &got[l]});
            }
            FilterLanes(wantLanes.data(), count, n, KernelSet::Baseline);
            FilterLanes(gotLanes.data(), count, n, GetParam());
            for (int l = 0; l < count; ++l) {
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(gotRows[l][i], wantRows[l][i])
                        << count << " lanes, " << n << " frames: lane " << l << " frame " << i;
                ASSERT_TRUE(SameFilterHistory(got[l], want[l])) << count << " lanes, " << n << " frames: lane " << l;
            }
        }
    }
}

namespace {

// A block's planned voices as the plan step leaves them: on any pair, mono
// or stereo, with or without filter, frames to fetch (any format and step)
// or already in their rows (some ended early), any gain ramps.
struct PlannedBlock {
    // Each block has its own engine and work, so the baseline run and the optimised run never
    // share filter state or last outputs.
    std::unique_ptr<CDRE> engine = MakeEngine();
    std::unique_ptr<TRenderWork> work = std::make_unique<TRenderWork>();
    // The plain blocks' TBlockFrames point into these buffers, so they must live as long as the
    // work.
    std::vector<std::vector<char>> memory;  // the plain blocks' frames
};

// A random number of voices, from 1 to kVoices, is planned in shuffled order. Voices without the
// fetched bit get a TBlockFrames to read from. Voices with it keep their random sample rows, and
// one in four of them has produced fewer than n frames.
void PlanRandomBlock(std::mt19937& rng, int n, PlannedBlock& block) {
    const UInt32 steps[] = {0, 1, 4095, 4096, 4097, 8192, 8193, 16384, 100000};
    TRenderWork& work = *block.work;
    block.memory.clear();
    std::vector<int> voices(kVoices);
    for (int v = 0; v < kVoices; ++v) voices[v] = v;
    std::shuffle(voices.begin(), voices.end(), rng);
    TVoicePlans& plans = work.plans;
    plans = TVoicePlans{};
    const int count = 1 + int(rng() % kVoices);
    for (int p = 0; p < count; ++p) {
        const int v = voices[p];
        const UInt64 bit = UInt64(1) << v;
        plans.voices |= bit;
        plans.pair[v] = int(rng() % kOutputPairs);
        if (rng() % 2) plans.stereo |= bit;
        if (rng() % 3 == 0) plans.filtered |= bit;
        const bool fetched = rng() % 3 == 0;
        if (fetched) plans.fetched |= bit;
        plans.produced[v] = fetched && rng() % 4 == 0 ? 1 + int(rng() % n) : n;
        for (int side = 0; side < 2; ++side) {
            // rampStart is either at most 255 × 4096 × 4096 or any 32-bit word, and rampDelta is
            // zero one time in three.
            work.control.rampStart[v][side] = rng() % 2 ? UInt32(rng() % (255u * 4096 * 4096 + 1)) : UInt32(rng());
            work.control.rampDelta[v][side] = rng() % 3 == 0 ? 0 : UInt32(rng());
        }
        for (int c = 0; c < 2; ++c)
            for (SInt32& x : work.samples[v][c]) x = ExtremeOrAny(rng);
        if (!fetched) {
            const UInt32 bytes = 1 + rng() % 4, stride = bytes * (plans.Has(plans.stereo, v) ? 2 : 1);
            const UInt32 rel = rng() % 4096, inc = steps[rng() % std::size(steps)];
            // frames covers indices 0 through the last interpolation partner.
            const UInt64 frames = ((rel + UInt64(n - 1) * inc) >> 12) + 2;
            block.memory.push_back(SampleData(rng, 4 + frames * stride));
            plans.SetFrames(v, TBlockFrames{block.memory.back().data() + 4, rel, inc, bytes, stride, frames * stride});
        }
        // Both sides' filters are randomised even for mono or unfiltered voices.
        for (int side = 0; side < 2; ++side) RandomFilter(rng, *block.engine->voiceFilter[v][side]);
    }
}

// The work is copied by value, so got's TBlockFrames still point into want's memory, and both runs
// read the same bytes.
void CopyBlock(const PlannedBlock& from, PlannedBlock& to) {
    *to.work = *from.work;
    for (int v = 0; v < kVoices; ++v)
        for (int side = 0; side < 2; ++side) *to.engine->voiceFilter[v][side] = *from.engine->voiceFilter[v][side];
}

}  // namespace

TEST_P(OptimisedKernels, RenderOfPlannedVoicesMatchesTheBaseline) {
    const int lengths[] = {1, 2, 15, 16, 17, 31, 32, 32, 32};
    std::mt19937 rng(13);
    PlannedBlock want, got;
    for (int round = 0; round < 300; ++round) {
        const int n = lengths[round % std::size(lengths)];
        // The shift lies between 4 and 31.
        const int shift = 4 + int(rng() % 28);
        PlanRandomBlock(rng, n, want);
        // FileVoices runs on want's work before the copy, so both renders start from the same
        // filed work.
        FileVoices(*want.work, n);
        CopyBlock(want, got);
        SInt32 wantOut[4][2][32] = {}, gotOut[4][2][32] = {};
        RenderPlannedVoices(*want.engine, *want.work, n, shift, wantOut, KernelSet::Baseline);
        RenderPlannedVoices(*got.engine, *got.work, n, shift, gotOut, GetParam());
        ASSERT_EQ(std::memcmp(gotOut, wantOut, sizeof gotOut), 0) << "round " << round << ", " << n << " frames";
        // This loop visits each planned voice by clearing the lowest set bit, and __builtin_ctzll
        // gives that bit's index.
        for (UInt64 voices = want.work->plans.voices; voices; voices &= voices - 1) {
            const int v = __builtin_ctzll(voices);
            for (int side = 0; side < 2; ++side)
                EXPECT_EQ(got.engine->voiceLastOut[v][side], want.engine->voiceLastOut[v][side])
                    << "round " << round << " voice " << v;
            for (int side = 0; side < 2; ++side)
                ASSERT_TRUE(SameFilterHistory(*got.engine->voiceFilter[v][side], *want.engine->voiceFilter[v][side]))
                    << "round " << round << " voice " << v;
        }
    }
}

// Only Avx2 and Avx512 are instantiated; Baseline is the reference they are compared against.
INSTANTIATE_TEST_SUITE_P(Sets, OptimisedKernels, ::testing::Values(KernelSet::Avx2, KernelSet::Avx512), SetName);
