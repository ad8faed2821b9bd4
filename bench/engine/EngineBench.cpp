// Engine throughput and worst-case block times.
//
//   engine_bench [--kernels=baseline|avx2|avx512|all] [--iterations=N] [--stage-cycles]
//                [benchmark options]
//
// --kernels runs the throughput benchmarks with that kernel set (all: each
// set the processor runs, one after the other); the default is the best set.
// --iterations fixes the number of iterations (for counting with perf stat).
// --stage-cycles adds each stage's time-stamp counter ticks per voice and
// block, the fastest of 200 blocks: c_control, c_plan (the plan step),
// c_kernels (fetch, filter and mix as the render runs them), and
// c_fetchAlone, c_filterAlone, c_mixAlone; and whole blocks' ticks per
// voice, c_blockMin (the fastest of 2000) and c_blockMedian.
// --benchmark_repetitions=N runs each case N times and adds the min, median
// and mean of every figure over the runs.
//
// The aims are judged by the best block (best_block_ns, aim_best_block_ns;
// stream_over_resident_best): the fastest of 2000 blocks leaves out what
// other programs on the machine cost, which a loaded machine adds to every
// CPU-time figure. The CPU-time figures are printed beside it.
//
//   best_block_ns: the fastest of 2000 blocks, in ns per voice-frame (64
//     voices x 32 frames), by the time-stamp counter; median_block_ns the median
//   ns_per_voice_frame: the render's thread CPU time per voice-frame over the
//     benchmark's iterations
//   peer_best_block_ns, peer_ns_per_voice_frame, best_over_peer, over_peer:
//     the peer, a plain AVX2 kernel that interpolates 64 mono 16-bit voices
//     on the same steps (two sample words gathered per frame), scales them by
//     a left and a right gain and sums them into an output pair, run for as
//     many blocks after the render's measurements; and the render's figures
//     over the peer's
//   control, fetch, filter, mix: each render stage's share of the render time
//     (from each stage's fastest block).
//     The control pass and the plan step (counted as fetch) are timed as the
//     render call runs them; the kernels' part, where fetch, filter and mix
//     are fused, is divided in proportion to the times of each kernel run
//     alone on the same voices.
//   worst_block_us / worst_block_pct: the slowest single block of a burst
//   scenario, and its share of a 32-frame period at 44100 Hz (725.6 us)
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <immintrin.h>
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/CpuFeatures.h"
#include "engine/RenderControl.h"
#include "engine/RenderKernels.h"
#include "engine/RenderPlan.h"
#include "engine/RenderWork.h"
#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

namespace {

constexpr double kPeriodMicros = 32.0 / 44100.0 * 1e6;

// This thread's CPU time in seconds: the machine's other work does not count.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Time-stamp counter ticks per nanosecond, measured once against the steady clock.
double TicksPerNanosecond() {
    static const double ratio = [] {
        const auto t0 = std::chrono::steady_clock::now();
        const UInt64 c0 = __rdtsc();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const UInt64 c1 = __rdtsc();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        return double(c1 - c0) / ns;
    }();
    return ratio;
}

// Ticks of `blocks` calls of renderBlock, each timed alone, sorted.
template <typename RenderBlock>
std::vector<UInt64> BlockTicks(int blocks, const RenderBlock& renderBlock) {
    std::vector<UInt64> ticks;
    ticks.reserve(std::size_t(blocks));
    for (int i = 0; i < blocks; ++i) {
        const UInt64 t0 = __rdtsc();
        renderBlock();
        ticks.push_back(__rdtsc() - t0);
    }
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

constexpr double kVoiceFrames = 64 * 32;
constexpr int kTimedBlocks = 2000;

double NsPerVoiceFrame(UInt64 ticks) {
    return double(ticks) / TicksPerNanosecond() / kVoiceFrames;
}

struct VoiceSetup {
    int bytes = 2;
    int channels = 1;
    bool filter = false;
    bool lfo = false;
};

// 64 zones one key apart, each long enough to sound through the run (looped).
void LoadSixtyFour(CDRE& e, const VoiceSetup& setup) {
    StRenderGate gate(&e);
    SetSlotDefaults(e, 0);
    for (int z = 0; z < 64; ++z) {
        SampleSpec spec = Sine(0.0031 + z * 0.0001, 50000, 0.8, setup.bytes, setup.channels);
        spec.loopStart = 1000;
        spec.loopEnd = 49000;
        LoadZone(e, 0, z, spec, 30 + z, 30 + z);
    }
    e.slotFilter[0] = FilterPacket{UInt8(setup.filter), {}, 2500, 30, 50, 20, 0, 10, {}};
    e.slotLFO[0] = LFOPacket{UInt8(setup.lfo), {}, 55, 40, 60, 100, 30, {}};
    MapSlot(e, 0, 0);
    e.slotCount = 1;
    e.ready = 1;
}

void StartSixtyFour(CDRE& e) {
    for (int k = 30; k < 94; ++k) Send(e, 0x90, UInt8(k), 100);
    Send(e, 0xB0, 1, 90);  // the wheel opens the LFO depths
}

bool gStageCycles = false;  // --stage-cycles

// The peer kernel's voices: 64 looped mono 16-bit samples played one key
// apart from 30 to 93 with the root at 60, as the engine's voices here.
struct PlainVoices {
    static constexpr UInt32 kFrames = 50000, kLoopStart = 1000, kLoopEnd = 49000;
    std::vector<SInt16> data[64];
    UInt32 pos[64], inc[64];
    alignas(32) SInt32 out[2][32];

    PlainVoices() {
        for (int v = 0; v < 64; ++v) {
            const SampleSpec spec = Sine(0.0031 + v * 0.0001, kFrames, 0.8);
            data[v].assign(spec.values.begin(), spec.values.end());
            data[v].push_back(0);  // the partner of the last frame
            pos[v] = kLoopStart << 12;
            inc[v] = UInt32(std::lround(std::exp2((30 + v - 60) / 12.0) * 4096));
        }
    }
};

// One 32-frame block of the peer: each frame's two sample words in one
// gather, interpolated, times the gains and summed.
__attribute__((target("avx2"))) void PlainKernelBlock(PlainVoices& p) {
    __m256i sum[2][4] = {};
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i left = _mm256_set1_epi32(3000), right = _mm256_set1_epi32(2000), fracMask = _mm256_set1_epi32(4095);
    for (int v = 0; v < 64; ++v) {
        const int* words = reinterpret_cast<const int*>(p.data[v].data());
        const __m256i steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(p.inc[v])));
        for (int c = 0; c < 4; ++c) {
            const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(int(p.pos[v] + UInt32(8 * c) * p.inc[v])), steps);
            const __m256i w = _mm256_i32gather_epi32(words, _mm256_srli_epi32(at, 12), 2);
            const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(w, 16), 16), s1 = _mm256_srai_epi32(w, 16);
            const __m256i frac = _mm256_and_si256(at, fracMask);
            const __m256i x =
                _mm256_add_epi32(s0, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), frac), 12));
            sum[0][c] = _mm256_add_epi32(sum[0][c], _mm256_srai_epi32(_mm256_mullo_epi32(x, left), 6));
            sum[1][c] = _mm256_add_epi32(sum[1][c], _mm256_srai_epi32(_mm256_mullo_epi32(x, right), 6));
        }
        p.pos[v] += 32 * p.inc[v];
        if ((p.pos[v] >> 12) >= PlainVoices::kLoopEnd) p.pos[v] -= (PlainVoices::kLoopEnd - PlainVoices::kLoopStart) << 12;
    }
    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < 4; ++c) _mm256_store_si256(reinterpret_cast<__m256i*>(p.out[side] + 8 * c), sum[side][c]);
}

// Each stage's share of the render, over `blocks` blocks run step by step
// the way the render call runs them. Each stage's time is the fastest of
// the blocks: the blocks do the same work, and the fastest leaves out what
// other programs on the machine cost.
void StageShares(benchmark::State& state, CDRE& e, KernelSet set, int blocks) {
    TRenderWork& work = *e.renderWork;
    auto scratch = std::make_unique<TRenderWork>();
    Block b;
    UInt64 control = ~0ull, plan = ~0ull, kernels = ~0ull, fetchAlone = ~0ull, filterAlone = ~0ull, mixAlone = ~0ull;
    auto fastest = [](UInt64& least, UInt64 ticks) { least = std::min(least, ticks); };
    for (int i = 0; i < blocks; ++i) {
        std::memset(b.out, 0, sizeof b.out);
        e.TakeMidi();
        const UInt64 t0 = __rdtsc();
        ControlVoices(e, work, kBlockFrames, set);
        const UInt64 t1 = __rdtsc();
        PlanVoices(e, work, kBlockFrames, set);
        const UInt64 t2 = __rdtsc();
        RenderPlannedVoices(e, work, kBlockFrames, e.MixShift(), b.out, set);
        const UInt64 t3 = __rdtsc();
        fastest(control, t1 - t0);
        fastest(plan, t2 - t1);
        fastest(kernels, t3 - t2);

        // The kernels alone on this block's voices.
        *scratch = work;
        TFilterLane lanes[2 * kVoices];
        int laneCount = 0;
        const UInt64 f0 = __rdtsc();
        TVoicePlans& plans = scratch->plans;
        for (UInt64 voices = plans.voices; voices; voices &= voices - 1) {
            const int v = __builtin_ctzll(voices);
            if (!plans.Has(plans.fetched, v))
                FetchPlain(plans.Frames(v), kBlockFrames, scratch->samples[v][0], scratch->samples[v][1], set);
        }
        const UInt64 f1 = __rdtsc();
        for (UInt64 voices = plans.voices & plans.filtered; voices; voices &= voices - 1) {
            const int v = __builtin_ctzll(voices);
            lanes[laneCount++] = TFilterLane{scratch->samples[v][0], e.voiceFilter[v][0]};
            if (plans.Has(plans.stereo, v)) lanes[laneCount++] = TFilterLane{scratch->samples[v][1], e.voiceFilter[v][1]};
        }
        plans.fetched = plans.voices;
        plans.filtered = 0;
        FileVoices(*scratch, kBlockFrames);  // every voice now mixed from its rows
        const UInt64 f2 = __rdtsc();
        FilterLanes(lanes, laneCount, kBlockFrames, set);
        const UInt64 f3 = __rdtsc();
        RenderPlannedVoices(e, *scratch, kBlockFrames, e.MixShift(), b.out, set);
        const UInt64 f4 = __rdtsc();
        fastest(fetchAlone, f1 - f0);
        fastest(filterAlone, f3 - f2);
        fastest(mixAlone, f4 - f3);
    }
    const double total = double(control + plan + kernels);
    const double alone = double(fetchAlone + filterAlone + mixAlone);
    state.counters["control"] = double(control) / total;
    state.counters["fetch"] = (double(plan) + double(kernels) * double(fetchAlone) / alone) / total;
    state.counters["filter"] = double(kernels) * double(filterAlone) / alone / total;
    state.counters["mix"] = double(kernels) * double(mixAlone) / alone / total;
    if (gStageCycles) {
        const double perVoice = 64;
        state.counters["c_control"] = double(control) / perVoice;
        state.counters["c_plan"] = double(plan) / perVoice;
        state.counters["c_kernels"] = double(kernels) / perVoice;
        state.counters["c_fetchAlone"] = double(fetchAlone) / perVoice;
        state.counters["c_filterAlone"] = double(filterAlone) / perVoice;
        state.counters["c_mixAlone"] = double(mixAlone) / perVoice;
    }
}

void RunThroughput(benchmark::State& state, CDRE& e, KernelSet set, double aim) {
    StKernelCeiling kernels(set);
    Block b;
    for (int i = 0; i < 50; ++i) e.CalcAudioBuffer(b.out, 32);
    if (ActiveVoices(e) != 64) state.SkipWithError("not all 64 voices sound");
    // Sixteen blocks per reading of the clock, which costs a system call.
    constexpr int kBlocksPerIteration = 16;
    double seconds = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (int i = 0; i < kBlocksPerIteration; ++i) {
            e.CalcAudioBuffer(b.out, 32);
            benchmark::DoNotOptimize(b.out[0][0][0]);
        }
        seconds += ThreadSeconds() - t0;
    }
    const double voiceFrames = double(state.iterations()) * kBlocksPerIteration * 64 * 32;
    state.counters["ns_per_voice_frame"] = seconds * 1e9 / voiceFrames;
    state.counters["voices"] = ActiveVoices(e);
    StageShares(state, e, set, 200);
    // Whole blocks by the time-stamp counter, the fastest and the median:
    // the fastest leaves out what other programs on the machine cost.
    const std::vector<UInt64> ticks = BlockTicks(kTimedBlocks, [&] { e.CalcAudioBuffer(b.out, 32); });
    state.counters["best_block_ns"] = NsPerVoiceFrame(ticks.front());
    state.counters["median_block_ns"] = NsPerVoiceFrame(ticks[ticks.size() / 2]);
    state.counters["aim_best_block_ns"] = aim;
    if (gStageCycles) {
        state.counters["c_blockMin"] = double(ticks.front()) / 64;
        state.counters["c_blockMedian"] = double(ticks[ticks.size() / 2]) / 64;
    }
    // The peer last, for as many blocks in one run: taking turns block by
    // block, each evicted the other's data and the processor changed vector
    // widths, which slowed both.
    auto peer = std::make_unique<PlainVoices>();
    for (int i = 0; i < 50; ++i) PlainKernelBlock(*peer);
    const double p0 = ThreadSeconds();
    for (SInt64 i = 0; i < SInt64(state.iterations()) * kBlocksPerIteration; ++i) {
        PlainKernelBlock(*peer);
        benchmark::DoNotOptimize(peer->out[0][0]);
    }
    const double peerSeconds = ThreadSeconds() - p0;
    const std::vector<UInt64> peerTicks = BlockTicks(kTimedBlocks, [&] { PlainKernelBlock(*peer); });
    state.counters["peer_ns_per_voice_frame"] = peerSeconds * 1e9 / voiceFrames;
    state.counters["over_peer"] = seconds / peerSeconds;
    state.counters["peer_best_block_ns"] = NsPerVoiceFrame(peerTicks.front());
    state.counters["best_over_peer"] = double(ticks.front()) / double(peerTicks.front());
}

void ResidentVoices(benchmark::State& state, VoiceSetup setup, KernelSet set, double aim) {
    std::unique_ptr<CDRE> e(new CDRE(nullptr));
    LoadSixtyFour(*e, setup);
    StartSixtyFour(*e);
    RunThroughput(state, *e, set, aim);
}

// 64 voices of one 400000-frame sample looped over 70000..399000, each zone
// an interval above its root (one to two frames per frame), so that after the
// warm-up every voice plays past the resident part. Streamed, or held in
// memory whole (the peer).
void LoadLongLoops(CDRE& e, const SampleSpec& spec, const FSSpec* file) {
    StRenderGate gate(&e);
    SetSlotDefaults(e, 0);
    for (int z = 0; z < 64; ++z) {
        SampleSpec zone = spec;
        zone.loopStart = 70000;
        zone.loopEnd = 399000;
        zone.root = 30 + z - z % 12;
        if (file)
            LoadStreamedZone(e, 0, z, zone, *file, 0, false, 30 + z, 30 + z);
        else
            LoadZone(e, 0, z, zone, 30 + z, 30 + z);
    }
    MapSlot(e, 0, 0);
    e.slotCount = 1;
    e.ready = 1;
}

// Streamed and resident voices on equal work, rendered in turns: the streamed
// ones' render time per voice-frame and its ratio to the resident ones'. The
// waits for the I/O worker lie outside the timed blocks.
void StreamedVoices(benchmark::State& state, KernelSet set) {
    StKernelCeiling kernels(set);
    const std::string path = std::filesystem::temp_directory_path() / ("engine_bench_" + std::to_string(getpid()));
    const SampleSpec spec = Sine(0.0037, 400000, 0.8);
    const FSSpec file = WriteSampleFile(path, spec);
    std::unique_ptr<CDRE> streamed(new CDRE(nullptr)), resident(new CDRE(nullptr));
    LoadLongLoops(*streamed, spec, &file);
    LoadLongLoops(*resident, spec, nullptr);
    StartSixtyFour(*streamed);
    StartSixtyFour(*resident);
    auto serve = [&] {
        if (!streamed->WaitForStreams(std::chrono::seconds(10))) state.SkipWithError("the streams ran dry");
    };
    Block b;
    for (int i = 0; i < 2400; ++i) {
        streamed->CalcAudioBuffer(b.out, 32);
        resident->CalcAudioBuffer(b.out, 32);
        serve();
    }
    if (ActiveVoices(*streamed) != 64) state.SkipWithError("not all 64 voices sound");
    constexpr int kBlocksPerIteration = 16;
    double streamSeconds = 0, residentSeconds = 0;
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        for (int i = 0; i < kBlocksPerIteration; ++i) {
            streamed->CalcAudioBuffer(b.out, 32);
            benchmark::DoNotOptimize(b.out[0][0][0]);
        }
        streamSeconds += ThreadSeconds() - t0;
        t0 = ThreadSeconds();
        for (int i = 0; i < kBlocksPerIteration; ++i) {
            resident->CalcAudioBuffer(b.out, 32);
            benchmark::DoNotOptimize(b.out[0][0][0]);
        }
        residentSeconds += ThreadSeconds() - t0;
        serve();
    }
    const double voiceFrames = double(state.iterations()) * kBlocksPerIteration * 64 * 32;
    state.counters["ns_per_voice_frame"] = streamSeconds * 1e9 / voiceFrames;
    state.counters["resident_ns_per_voice_frame"] = residentSeconds * 1e9 / voiceFrames;
    state.counters["stream_over_resident"] = streamSeconds / residentSeconds;
    // The fastest blocks, in turns of sixteen blocks each, the worker's
    // waits between the turns.
    UInt64 streamBest = ~UInt64(0), residentBest = ~UInt64(0);
    for (int turn = 0; turn < kTimedBlocks / kBlocksPerIteration; ++turn) {
        streamBest = std::min(streamBest, BlockTicks(kBlocksPerIteration, [&] { streamed->CalcAudioBuffer(b.out, 32); }).front());
        residentBest = std::min(residentBest, BlockTicks(kBlocksPerIteration, [&] { resident->CalcAudioBuffer(b.out, 32); }).front());
        serve();
    }
    state.counters["best_block_ns"] = NsPerVoiceFrame(streamBest);
    state.counters["resident_best_block_ns"] = NsPerVoiceFrame(residentBest);
    state.counters["stream_over_resident_best"] = double(streamBest) / double(residentBest);
    state.counters["aim_stream_over_resident"] = 1.1;
    state.counters["voices"] = ActiveVoices(*streamed);
    streamed->Unload();
    std::filesystem::remove(path);
}

// The slowest block of a scenario, over many repetitions.
template <typename Prepare, typename Burst>
void WorstBlock(benchmark::State& state, Prepare prepare, Burst burst) {
    std::unique_ptr<CDRE> e(new CDRE(nullptr));
    prepare(*e);
    std::vector<double> micros;
    Block b;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) e->CalcAudioBuffer(b.out, 32);
        burst(*e);
        const double t0 = ThreadSeconds();
        e->CalcAudioBuffer(b.out, 32);
        micros.push_back((ThreadSeconds() - t0) * 1e6);
        e->InitSound();
    }
    // The worst block includes whatever the system did on this thread's time
    // (page faults, interrupts); the median is the block's own cost.
    std::sort(micros.begin(), micros.end());
    const double worst = micros.back();
    state.counters["median_block_us"] = micros[micros.size() / 2];
    state.counters["p99_block_us"] = micros[micros.size() * 99 / 100];
    state.counters["worst_block_us"] = worst;
    state.counters["worst_block_pct"] = worst / kPeriodMicros * 100;
}

void SixtyFourNoteOns(benchmark::State& state) {
    WorstBlock(
        state, [](CDRE& e) { LoadSixtyFour(e, VoiceSetup{3, 2, true, true}); },
        [](CDRE& e) { StartSixtyFour(e); });
}

void MessageBurst(benchmark::State& state) {
    WorstBlock(
        state, [](CDRE& e) { LoadSixtyFour(e, VoiceSetup{3, 2, true, true}); },
        [](CDRE& e) {
            std::mt19937 rng(7);
            for (int i = 0; i < 1024; ++i) {
                const int kind = i % 4;
                const UInt8 key = UInt8(30 + rng() % 64);
                if (kind == 0) Send(e, 0x90, key, 100);
                if (kind == 1) Send(e, 0x80, key, 0);
                if (kind == 2) Send(e, 0xB0, UInt8(rng() % 2 ? 7 : 2), UInt8(rng() % 128));
                if (kind == 3) Send(e, 0xE0, UInt8(rng() % 128), UInt8(rng() % 128));
            }
        });
}

// 256 slots of 1508 zones, each zone a narrow key band over all velocities.
void LoadDenseBank(CDRE& e) {
    StRenderGate gate(&e);
    SampleSpec spec = Sine(0.01, 64, 0.5);
    for (int s = 0; s < kSlots; ++s) {
        SetSlotDefaults(e, s);
        e.slotPatch[s] = UInt8(s % 128 + 1);
        e.slotBank[s] = UInt8(s / 128);
        e.InstallZones(s, kMaxInstRows);
        for (int z = 0; z < kMaxInstRows; ++z) {
            const int key = z % 127 + 1;
            if (z < 8) {
                LoadZone(e, s, z, spec, key, key + 20, 1, 127);
            } else {
                e.SetZoneRange(s, z, key, std::min(127, key + 20), 1, 127);
            }
        }
    }
    e.slotCount = kSlots;
    e.bankMode = 1;
    e.ready = 1;
}

void DenseProgramChange(benchmark::State& state) {
    int program = 0;
    WorstBlock(state, LoadDenseBank, [&](CDRE& e) { Send(e, 0xC0, UInt8(program++ % 127), 0); });
}

// Takes this program's own options out of argv.
struct Options {
    std::vector<KernelSet> sets{ProcessorKernelSet()};
    long iterations = 0;
    bool ok = true;
};

Options TakeOptions(int& argc, char** argv) {
    Options o;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--kernels=", 0) == 0) {
            const std::string name = arg.substr(10);
            o.sets.clear();
            for (const KernelSet set : kKernelSets)
                if ((name == "all" && ProcessorRuns(set)) || name == KernelSetName(set)) o.sets.push_back(set);
            if (o.sets.empty() || (name != "all" && !ProcessorRuns(o.sets[0]))) {
                std::fprintf(stderr, "engine_bench: no kernel set '%s' on this processor\n", name.c_str());
                o.ok = false;
            }
        } else if (arg == "--stage-cycles") {
            gStageCycles = true;
        } else if (arg.rfind("--iterations=", 0) == 0) {
            o.iterations = std::atol(arg.c_str() + 13);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = TakeOptions(argc, argv);
    if (!o.ok) return 2;
    const struct {
        const char* name;
        VoiceSetup setup;
        double aim;  // best block, ns per voice-frame
    } resident[] = {{"mono16_unfiltered", {2, 1, false, false}, 1.0},
                    {"stereo24_filtered", {3, 2, true, false}, 2.0},
                    {"stereo24_filtered_lfo", {3, 2, true, true}, 2.5}};
    auto fixed = [&](benchmark::internal::Benchmark* b) {
        if (o.iterations > 0) b->Iterations(o.iterations);
        // With --benchmark_repetitions, the fastest run beside the median and mean.
        b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    };
    std::printf("Aims judged by the best block: best_block_ns <= aim_best_block_ns for the resident cases, "
                "stream_over_resident_best <= aim_stream_over_resident for the streamed one; the CPU-time "
                "figures (ns_per_voice_frame, over_peer, stream_over_resident) are printed beside them. "
                "Time-stamp counter: %.3f ticks per ns.\n",
                TicksPerNanosecond());
    for (const KernelSet set : o.sets) {
        const std::string suffix = std::string("/") + KernelSetName(set);
        for (const auto& r : resident)
            fixed(benchmark::RegisterBenchmark(("ResidentVoices/" + std::string(r.name) + suffix).c_str(), ResidentVoices,
                                               r.setup, set, r.aim));
        fixed(benchmark::RegisterBenchmark(("StreamedVoices" + suffix).c_str(), StreamedVoices, set));
    }
    benchmark::RegisterBenchmark("SixtyFourNoteOns", SixtyFourNoteOns)->Iterations(1000);
    benchmark::RegisterBenchmark("MessageBurst", MessageBurst)->Iterations(1000);
    benchmark::RegisterBenchmark("DenseProgramChange", DenseProgramChange)->Iterations(1000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
