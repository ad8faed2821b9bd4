// The render callback on an audio thread while the main thread reloads the
// playing instrument and a MIDI thread hands messages to the engine: no torn
// tables, no data races (this program also runs under ThreadSanitizer).
#include <atomic>
#include <cstring>
#include <thread>

#include "../AudioTestSupport.h"
#include "app/CoreMIDIInput.h"

namespace audiotest {
namespace {

class RenderWhileReloading : public AppAudioTest {};

TEST_F(RenderWhileReloading, CallbackMidiAndReloadsRunTogether) {
    LoadInstrument();
    Context().playingInst = Instrument();
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};

    CDR_AUHAL output(Context());
    std::thread audio([&] {
        // A period that ends inside a block: each call also hands out the rest of the last one.
        std::vector<SInt32> left(100), right(100);
        AudioBufferListOf<8> list;
        list.mNumberBuffers = 2;
        list.mBuffers[0] = AudioBuffer{1, 400, left.data()};
        list.mBuffers[1] = AudioBuffer{1, 400, right.data()};
        while (!stop) {
            CDR_AUHAL::Render(static_cast<CAUHAL*>(&output), nullptr, nullptr, 0, 100, list.List());
            ++calls;
        }
    });
    std::thread midi([&] {
        alignas(8) UInt8 memory[sizeof(MIDIPacketList)] = {};
        auto* list = reinterpret_cast<MIDIPacketList*>(memory);
        list->numPackets = 1;
        list->packet[0].length = 6;
        const UInt8 bytes[] = {0x90, 60, 100, 0x80, 60, 0};
        std::memcpy(list->packet[0].data, bytes, sizeof bytes);
        while (!stop) {
            CoreMIDIReadProc(list, &Engine(), nullptr);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 50; ++i) {
        Instrument()->SetHiNote(0, static_cast<SInt16>(i % 2 ? 127 : 64));
        ReloadPlayingInst(Context(), Instrument(), 1);
    }
    while (calls < 100) std::this_thread::yield();
    stop = true;
    audio.join();
    midi.join();
    Context().playingInst = nullptr;
    EXPECT_NE(Engine().noteLayers[0][72][127], 0);  // the last reload's map (up to key 127)
}

}  // namespace
}  // namespace audiotest
