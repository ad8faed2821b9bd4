// DorvuAU.so streaming a long sample through the Audio Unit test host: its
// MIDI and render calls, made at a host's pace while notes start and end, ask
// nothing of the heap or the system, and sound as the sample held in memory does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/plugins/AuFixtures.h"
#include "tests/plugins/StreamingScene.h"

namespace {

using realtime::RealTimeSpan;
using plugtest::SceneEvent;
using Outputs = plugtest::SceneOutputs;  // [bus * 2 + side][frame]

constexpr UInt32 kBuses = 4;

std::unique_ptr<testhost::AuInstance> OpenWith(const std::string& instrument, UInt8 stream) {
    auto unit = plugtest::OpenDorvuAU();
    if (!unit) return nullptr;
    CFMutableDictionaryRef state =
        plugtest::StateWithChunk(plugtest::Fixtures::Chunk({instrument}, kAUSettingsTexts, stream));
    EXPECT_EQ(unit->RestoreState(state), noErr);
    CFRelease(state);
    return unit;
}

// Renders the scene as a host's audio thread does: each block's MIDI, then a
// pull of every bus, into buffer lists made beforehand. With a span, each
// block's calls are marked and made no sooner than the block's time.
Outputs RenderScene(AudioUnit unit, RealTimeSpan* span) {
    const std::vector<SceneEvent> scene = plugtest::StreamingScene();
    const std::size_t frames = std::size_t(plugtest::kSceneBlocks) * plugtest::kSceneBlockFrames;
    Outputs out(2 * kBuses, std::vector<float>(frames));
    std::vector<std::vector<std::uint64_t>> lists(kBuses,
                                                  std::vector<std::uint64_t>(AudioBufferListSize(2) / 8 + 1));
    plugtest::HostPace pace;
    std::size_t next = 0;
    for (int b = 0; b < plugtest::kSceneBlocks; ++b) {
        for (UInt32 bus = 0; bus < kBuses; ++bus) {
            auto* list = reinterpret_cast<AudioBufferList*>(lists[bus].data());
            list->mNumberBuffers = 2;
            for (UInt32 side = 0; side < 2; ++side)
                list->mBuffers[side] = {1, plugtest::kSceneBlockFrames * UInt32(sizeof(float)),
                                        out[2 * bus + side].data() + std::size_t(b) * plugtest::kSceneBlockFrames};
        }
        AudioTimeStamp stamp{};
        stamp.mSampleTime = Float64(b) * plugtest::kSceneBlockFrames;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        if (span) {
            pace.WaitForNextPeriod();
            span->Enter();
        }
        for (; next < scene.size() && scene[next].block == b; ++next)
            MusicDeviceMIDIEvent(unit, scene[next].status, scene[next].data1, scene[next].data2,
                                 UInt32(scene[next].delta));
        for (UInt32 bus = 0; bus < kBuses; ++bus) {
            AudioUnitRenderActionFlags flags = 0;
            AudioUnitRender(unit, &flags, &stamp, bus, plugtest::kSceneBlockFrames,
                            reinterpret_cast<AudioBufferList*>(lists[bus].data()));
        }
        if (span) span->Leave();
    }
    return out;
}

}  // namespace

TEST(DorvuAURealTime, StreamingRenderCallsMakeNoHeapOrSystemCallAndSoundAsResident) {
    plugtest::ExpectRealTimeStreaming(OpenWith, [](testhost::AuInstance& unit, RealTimeSpan* span) {
        return RenderScene(unit.Unit(), span);
    });
}
