// Program changes and chunks from one thread while another sends events and
// processes blocks, as a host's user-interface and audio threads do.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/hosts/vst/VstHost.h"
#include "tests/plugins/PluginFixtures.h"

namespace {

// The handle is never used: RTLD_NODELETE keeps the plug-in's library mapped for the rest of the
// process, even after other handles to it are closed.
[[maybe_unused]] void* const gKeepMapped = dlopen(DORVU_VST_PATH, RTLD_NOW | RTLD_NODELETE);

TEST(DorvuVSTThreads, ProgramChangesWhileTheAudioThreadProcesses) {
    PP::HeadlessHost host;
    plugtest::Fixtures files;
    std::string error;
    auto plugin = testhost::VstPlugin::Load(DORVU_VST_PATH, error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->Open();
    plugin->SetSampleRate(44100);
    plugin->SetBlockSize(256);
    plugin->Resume();
    // The chunk has four entries, and round % 4 below selects programs 0 to 3 in turn.
    std::vector<unsigned char> chunk =
        plugtest::Fixtures::Chunk({files.instrument, files.bank, files.broken, ""}, kVSTSettingsTexts);
    ASSERT_GT(plugin->SetChunk(chunk), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    AEffect* effect = plugin->Effect();
    // The buffers, pointers and event list are made once before the loop, so each pass only
    // refills the note and sends it.
    std::thread audio([&] {
        std::vector<std::vector<float>> buffers(8, std::vector<float>(256));
        float* outputs[8];
        for (int i = 0; i < 8; ++i) outputs[i] = buffers[std::size_t(i)].data();
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof note;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&note);
        // The key steps by 5 through 40, 45, ..., 75 and then wraps: 75 gives 40 + 80 % 40 = 40.
        // The delta is key * 3, from 120 to 225, so it always falls inside the 256-frame block.
        // Odd keys send 0x90 and even keys send 0x91.
        for (int key = 40; !stop.load(); key = 40 + (key + 5) % 40) {
            note.deltaFrames = key * 3;
            note.midiData[0] = char(key % 2 ? 0x90 : 0x91);
            note.midiData[1] = char(key);
            note.midiData[2] = 100;
            effect->dispatcher(effect, effProcessEvents, 0, 0, &list, 0);
            effect->processReplacing(effect, nullptr, outputs, 256);
            ++blocks;
        }
    });
    // No lock orders these calls against the audio thread's blocks, so each change may land
    // before, between or during them.
    for (int round = 0; round < 8; ++round) {
        plugin->SetProgram(round % 4);
        if (round == 5) plugin->SetChunk(chunk);
    }
    while (blocks.load() < 20) std::this_thread::yield();
    // The thread must be joined before it is destroyed, and before the plug-in it uses goes out of
    // scope.
    stop = true;
    audio.join();
}

}  // namespace
