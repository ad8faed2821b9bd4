// Engine throughput and worst-case block times.
//   ns_per_voice_frame: render time of a block divided by 64 voices x 32 frames
//   worst_block_us / worst_block_pct: the slowest single block of a burst
//   scenario, and its share of a 32-frame period at 44100 Hz (725.6 us)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

void RunThroughput(benchmark::State& state, CDRE& e) {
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
    state.counters["ns_per_voice_frame"] =
        seconds * 1e9 / (double(state.iterations()) * kBlocksPerIteration * 64 * 32);
    state.counters["voices"] = ActiveVoices(e);
}

void ResidentVoices(benchmark::State& state, VoiceSetup setup) {
    std::unique_ptr<CDRE> e(new CDRE(nullptr));
    LoadSixtyFour(*e, setup);
    StartSixtyFour(*e);
    RunThroughput(state, *e);
}

void StreamedVoices(benchmark::State& state) {
    const std::string path = std::filesystem::temp_directory_path() / ("engine_bench_" + std::to_string(getpid()));
    SampleSpec spec = Sine(0.0037, 400000, 0.8);
    const FSSpec file = WriteSampleFile(path, spec);
    std::unique_ptr<CDRE> e(new CDRE(nullptr));
    {
        StRenderGate gate(e.get());
        SetSlotDefaults(*e, 0);
        for (int z = 0; z < 64; ++z) {
            SampleSpec zone = spec;
            zone.loopStart = 70000;
            zone.loopEnd = 399000;
            LoadStreamedZone(*e, 0, z, zone, file, 0, false, 30 + z, 30 + z);
        }
        MapSlot(*e, 0, 0);
        e->slotCount = 1;
        e->ready = 1;
    }
    StartSixtyFour(*e);
    // Play past the resident part and let every read arrive.
    Block b;
    for (int i = 0; i < 2400; ++i) {
        e->CalcAudioBuffer(b.out, 32);
        for (int v = 0; v < 64; ++v)
            while (e->voiceStream[v] && e->voiceStream[v]->busy) std::this_thread::yield();
    }
    RunThroughput(state, *e);
    e->Unload();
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
        e.InstallZones(s, kZonesPerSlot);
        for (int z = 0; z < kZonesPerSlot; ++z) {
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

}  // namespace

BENCHMARK_CAPTURE(ResidentVoices, mono16_unfiltered, VoiceSetup{2, 1, false, false});
BENCHMARK_CAPTURE(ResidentVoices, stereo24_filtered, VoiceSetup{3, 2, true, false});
BENCHMARK_CAPTURE(ResidentVoices, stereo24_filtered_lfo, VoiceSetup{3, 2, true, true});
BENCHMARK(StreamedVoices);
BENCHMARK(SixtyFourNoteOns)->Iterations(1000);
BENCHMARK(MessageBurst)->Iterations(1000);
BENCHMARK(DenseProgramChange)->Iterations(1000);

BENCHMARK_MAIN();
