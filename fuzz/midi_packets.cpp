// LIBS: dorvu_engine
// MIDI bytes from outside (CoreMIDI, host events) through ProcessPacket and
// the render call: every 4 input bytes are one packet's status and data
// bytes, with a render call after each eighth packet; bank mode and a few
// engine settings come from the first bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/CDRE.h"
#include "engine/SampleStore.h"
#include "platform/carbon/MacMemory.h"

namespace {

// One small instrument in two slots, as a loader would leave it.
CDRE& Engine() {
    static CDRE* engine = [] {
        CDRE* e = new CDRE(nullptr);
        StRenderGate gate(e);
        for (int s = 0; s < 2; ++s) {
            TSampleBlock block;
            block.block = NewHandleClear(4 + 2 * 400);
            for (int f = 0; f < 400; ++f) (*block.block)[4 + 2 * f + 1] = static_cast<char>((f * 7) & 0x7F);
            block.facts = TSampleFacts{2, 1, 400, 400, 10, 300, 44100.0f, 60};
            e->InstallZones(s, 1);
            e->SetZoneSample(s, 0, TSampleStore::Adopt(std::move(block)), FSSpec{});
            e->SetZoneSound(s, 0, TZoneSound{60, 64, 1, 100, 10, 300,
                                             BufferEnvelope{1, {0, 4096, 4096, 2000, 4096, 0},
                                                            {40000000, 0, -10000, 0, -99999}, {3, 1, 4, 0, 9}}});
            e->SetZoneRange(s, 0, 1, 127, 1, 127);
            e->slotPatch[s] = static_cast<UInt8>(s + 1);
            e->slotTrack[s] = 1;
            e->slotFilter[s].on = static_cast<UInt8>(s);
            e->slotLFO[s].on = 1;
            e->slotNewCurves[s] = static_cast<UInt8>(s);
        }
        e->slotCount = 2;
        return e;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    CDRE& e = Engine();
    e.InitSound();
    e.InitMidi();
    {
        StRenderGate gate(&e);
        e.bankMode = data[0] & 1;
        e.voiceLimit = data[1];
        e.headroom = static_cast<SInt8>(data[2]);
        e.slotOutput[0] = data[2];
    }
    e.ready = 1;
    SInt32 out[kOutputPairs][2][kBlockFrames];
    int packets = 0;
    for (size_t i = 3; i + 4 <= size; i += 4) {
        DorvuMIDIPacket p{data[i], data[i + 1], data[i + 2], data[i + 3], static_cast<UInt32>(i)};
        e.ProcessPacket(&p);
        if (++packets % 8 == 0) e.CalcAudioBuffer(out, 1 + data[i + 3] % kBlockFrames);
    }
    e.CalcAudioBuffer(out, kBlockFrames);
    return 0;
}
