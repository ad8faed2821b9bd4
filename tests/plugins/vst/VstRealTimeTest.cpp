// DorvuVST.so streaming a long sample through the VST test host: its render
// calls, made at a host's pace while notes start and end, ask nothing of the
// heap or the system, and sound as the sample held in memory does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/hosts/vst/VstHost.h"
#include "tests/plugins/StreamingScene.h"

namespace {

using realtime::RealTimeSpan;
using plugtest::SceneEvent;
using Outputs = plugtest::SceneOutputs;

constexpr int kOutputs = 8;

std::unique_ptr<testhost::VstPlugin> OpenWith(const std::string& instrument, UInt8 stream) {
    std::string error;
    auto plugin = testhost::VstPlugin::Load(DORVU_VST_PATH, error);
    EXPECT_NE(plugin, nullptr) << error;
    if (!plugin) return nullptr;
    plugin->Open();
    plugin->SetSampleRate(44100);
    plugin->SetBlockSize(plugtest::kSceneBlockFrames);
    plugin->Resume();
    EXPECT_GT(plugin->SetChunk(plugtest::Fixtures::Chunk({instrument}, kVSTSettingsTexts, stream)), 0);
    return plugin;
}

// Renders the scene as a host's audio thread does: each block's events, then
// the block, into buffers made beforehand. With a span, each block's two calls
// are marked and made no sooner than the block's time.
Outputs RenderScene(AEffect* effect, RealTimeSpan* span) {
    const std::vector<SceneEvent> scene = plugtest::StreamingScene();
    Outputs out(kOutputs, std::vector<float>(std::size_t(plugtest::kSceneBlocks) * plugtest::kSceneBlockFrames));
    std::vector<VstMidiEvent> midi(scene.size());
    std::vector<char> listBytes(offsetof(VstEvents, events) + (scene.size() + 2) * sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(listBytes.data());
    plugtest::HostPace pace;
    std::size_t next = 0;
    for (int b = 0; b < plugtest::kSceneBlocks; ++b) {
        list->numEvents = 0;
        for (; next < scene.size() && scene[next].block == b; ++next) {
            VstMidiEvent& e = midi[next];
            e.type = kVstMidiType;
            e.byteSize = sizeof e;
            e.deltaFrames = scene[next].delta;
            e.midiData[0] = static_cast<char>(scene[next].status);
            e.midiData[1] = static_cast<char>(scene[next].data1);
            e.midiData[2] = static_cast<char>(scene[next].data2);
            EventPointers(list)[list->numEvents++] = reinterpret_cast<VstEvent*>(&e);
        }
        float* outputs[kOutputs];
        for (int o = 0; o < kOutputs; ++o)
            outputs[o] = out[std::size_t(o)].data() + std::size_t(b) * plugtest::kSceneBlockFrames;
        if (span) {
            pace.WaitForNextPeriod();
            span->Enter();
        }
        if (list->numEvents > 0) effect->dispatcher(effect, effProcessEvents, 0, 0, list, 0);
        effect->processReplacing(effect, nullptr, outputs, plugtest::kSceneBlockFrames);
        if (span) span->Leave();
    }
    return out;
}

}  // namespace

TEST(DorvuVSTRealTime, StreamingRenderCallsMakeNoHeapOrSystemCallAndSoundAsResident) {
    plugtest::ExpectRealTimeStreaming(OpenWith, [](testhost::VstPlugin& plugin, RealTimeSpan* span) {
        return RenderScene(plugin.Effect(), span);
    });
}
