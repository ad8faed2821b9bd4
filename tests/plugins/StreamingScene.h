// A scene for the plug-ins' streaming tests: a sample longer than a million
// frames, and notes that start and end throughout a run of host blocks, at
// keys whose steps carry their play points well past the part of the sample
// held in memory. Included by one source file of a program (it brings the
// real-time watch, see RealTimeWatch.h).
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/plugins/PluginFixtures.h"
#include "tests/support/RealTimeWatch.h"

namespace plugtest {

constexpr int kSceneBlockFrames = 512;
constexpr int kSceneBlocks = 360;  // about four seconds at 44100 Hz
constexpr int kLongSampleFrames = 1100000;

struct SceneEvent {
    int block;
    int delta;  // frame inside the block
    UInt8 status, data1, data2;
};

// Replaces the fixture instrument's sample with one of kLongSampleFrames frames.
inline void MakeFixtureSampleLong(Fixtures& files) {
    modeltest::SampleSpec longSine;
    longSine.frames = kLongSampleFrames;
    longSine.hertz = 233.0;
    longSine.rootKey = 60;
    EXPECT_TRUE(modeltest::WriteSample(files.folder / "sine.wav", longSine));
}

// Note i starts near block 6i and is held 40 to 88 blocks; keys 72 to 88
// step 2 to 5 frames per frame, so a held note passes frame 65536 after 26
// to 64 blocks. Half-way, all sound off ends every note at once.
inline std::vector<SceneEvent> StreamingScene() {
    static const UInt8 keys[] = {84, 79, 72, 88, 76, 81};
    std::vector<SceneEvent> events;
    for (int i = 0; 6 * i + 100 < kSceneBlocks; ++i) {
        const UInt8 key = keys[i % 6];
        const int on = 6 * i + i % 3, held = 40 + (i % 5) * 12;
        events.push_back({on, (i * 97) % kSceneBlockFrames, 0x90, key, UInt8(70 + i % 50)});
        events.push_back({on + held, (i * 61) % kSceneBlockFrames, 0x80, key, 0});
    }
    events.push_back({kSceneBlocks / 2, 17, 0xB0, 120, 0});
    std::vector<SceneEvent> inOrder;
    for (int b = 0; b < kSceneBlocks; ++b)
        for (const SceneEvent& e : events)
            if (e.block == b) inOrder.push_back(e);
    return inOrder;
}

// A host's clock: it calls its plug-in once a period, never sooner. After a
// late call (the machine was busy) it goes on a period from there, as a host
// does after an overrun, rather than making up the periods it missed with
// calls back to back, which no host makes.
class HostPace {
public:
    explicit HostPace(double rate = 44100.0)
        : mPeriod(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(kSceneBlockFrames / rate))) {}
    void WaitForNextPeriod() {
        if (mCalled) std::this_thread::sleep_until(mLast + mPeriod);
        mLast = std::chrono::steady_clock::now();
        mCalled = true;
    }

private:
    std::chrono::steady_clock::duration mPeriod;
    std::chrono::steady_clock::time_point mLast{};
    bool mCalled = false;
};

// Every output of a streamed run holds the same samples as the resident run:
// the frames past the resident part came from the file in time.
inline void ExpectSameOutputs(const std::vector<std::vector<float>>& want, const std::vector<std::vector<float>>& got) {
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GT(Energy(want[0]), 0.0);  // the scene plays
    for (std::size_t o = 0; o < want.size(); ++o) {
        const auto differ = std::mismatch(want[o].begin(), want[o].end(), got[o].begin()).first - want[o].begin();
        EXPECT_EQ(std::size_t(differ), want[o].size())
            << "output " << o << " differs from block " << differ / kSceneBlockFrames;
    }
}

using SceneOutputs = std::vector<std::vector<float>>;  // [output][frame] of the whole run

// The check both plug-ins pass: an instance streaming the fixture instrument
// (its sample made long) renders the scene on a watched thread at a host's
// pace with no heap or system call inside its render calls, and sounds as an
// instance holding the sample in memory. open(instrument, stream) gives an
// instance; render(instance, span) renders the scene in it, marking each
// block's calls when given a span.
template <class Open, class Render>
void ExpectRealTimeStreaming(Open open, Render render) {
    PP::HeadlessHost host;
    Fixtures files;
    MakeFixtureSampleLong(files);
    auto resident = open(files.instrument, 0);
    auto streamed = open(files.instrument, 1);
    ASSERT_TRUE(resident && streamed);
    const SceneOutputs want = render(*resident, nullptr);
    SceneOutputs got;
    const realtime::RealTimeCounts counts =
        realtime::WatchRenderThread([&](realtime::RealTimeSpan& span) { got = render(*streamed, &span); });
    counts.ExpectNone(kSceneBlocks);
    ExpectSameOutputs(want, got);
}

}  // namespace plugtest
