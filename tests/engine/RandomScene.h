// Random scenes for comparing renderers: zones of every sample format, loops,
// envelopes, filters, LFOs, curves and tunings, and a stream of MIDI events.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "tests/engine/EngineTestKit.h"

namespace enginetest {

// slots is the number of slots built; the comparison test also passes it to RandomEvents as the
// number of channels.
struct SceneOptions {
    bool longZones = false;  // some zones past 1,048,576 frames (64-bit positions)
    int slots = 3;
    std::string streamFolder;  // when set: stream mode, zone 0 of each slot streamed from a file there
};

// Each stage length is 0 one time in four, otherwise 1 to 12 steps. Its increment reaches the next
// level in that many steps in 16.16: an attack of 8 steps from 0 to 4096 gives 4096 * 65536 / 8 =
// 33554432 per step. A length-0 stage gets increment 0, the release heads for 0, and the envelope
// is on five times in six.
inline BufferEnvelope RandomEnvelope(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    BufferEnvelope env{};
    env.on = pick(0, 5) != 0;
    const int sustain = pick(0, 4096);
    const int levels[6] = {0, 4096, 4096, sustain, 4096, 0};
    for (int i = 0; i < 6; ++i) env.level[i] = levels[i];
    for (int i = 0; i < 5; ++i) {
        env.length[i] = pick(0, 3) == 0 ? 0 : pick(1, 12);
        const int to = i == 4 ? 0 : levels[i + 1];
        env.increment[i] = env.length[i] ? (to - levels[i]) * 65536 / env.length[i] : 0;
    }
    return env;
}

// Every value comes from rng in a fixed order, so two generators with the same seed build the same
// scene into two engines. Adding, removing or reordering a pick changes every scene after it. All
// writes happen under one StRenderGate.
inline void BuildRandomScene(CDRE& e, std::mt19937& rng, const SceneOptions& options) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    StRenderGate gate(&e);
    e.voiceLimit = static_cast<UInt32>(pick(6, 64));
    e.headroom = static_cast<SInt8>(pick(0, 4));
    for (int s = 0; s < options.slots; ++s) {
        SetSlotDefaults(e, s);
        e.slotTrack[s] = pick(0, 6) != 0;
        e.slotNewCurves[s] = static_cast<UInt8>(pick(0, 1));
        e.slotVelAmpMod[s] = static_cast<SInt8>(pick(-100, 100));
        e.slotBalanceMod[s] = static_cast<SInt8>(pick(-100, 100));
        e.slotOutput[s] = static_cast<UInt8>(pick(0, 4));  // 4: outside the pairs
        e.slotLevel[s] = static_cast<UInt8>(pick(1, 127));
        e.slotPan[s] = static_cast<UInt8>(pick(0, 127));
        FilterPacket& f = e.slotFilter[s];
        f.on = pick(0, 1);
        f.cutoff = pick(0, 30000);
        f.resonance = pick(0, 100);
        f.keyTracking = pick(-250, 250);
        f.velocity = pick(-250, 250);
        f.breath = pick(-250, 250);
        f.gain = pick(-100, 100);
        LFOPacket& l = e.slotLFO[s];
        l.on = pick(0, 1);
        l.rate = pick(1, 100);
        l.pitchDepth = pick(0, 2) ? pick(-100, 100) : 0;
        l.filterDepth = pick(0, 2) ? pick(-300, 300) : 0;  // beyond +-100 the cutoff would go below 0
        l.modWheelShare = pick(0, 100);
        l.ampDepth = pick(0, 2) ? pick(-100, 100) : 0;
        TSlotTuning& t = e.slotTuning[s];
        t.bendRange = static_cast<UInt8>(pick(0, 12));
        t.instTuning = pick(-200, 200);
        const int zones = pick(1, 4);
        for (int z = 0; z < zones; ++z) {
            const int tuning = pick(-100, 100);
            const bool isLong = options.longZones && z == 0;
            const bool streamed = !options.streamFolder.empty() && z == 0;
            // Zone 0 of a long scene is 1-byte mono with 1,100,000 frames, past the 1,048,576 of
            // the options; streamed zones use 2 to 4 bytes.
            const int bytes = isLong ? 1 : streamed ? pick(2, 4) : pick(1, 4);
            const int channels = isLong ? 1 : pick(1, 2);
            const UInt32 frames = isLong     ? 1100000
                                  : streamed ? static_cast<UInt32>(pick(70000, 90000))
                                             : static_cast<UInt32>(pick(40, 3000));
            SampleSpec spec;
            spec.bytes = bytes;
            spec.channels = channels;
            // full is the largest value of a signed sample of that width, such as 127 for 1 byte
            // or 8388607 for 3 bytes; values span -full - 1 to full.
            const SInt64 full = (SInt64(1) << (8 * bytes - 1)) - 1;
            std::uniform_int_distribution<SInt64> sample(-full - 1, full);
            spec.values.resize(size_t(frames) * channels);
            for (auto& value : spec.values) value = static_cast<SInt32>(sample(rng));
            // Half the zones loop, with loopStart in the first half and loopEnd between loopStart
            // and the last frame.
            if (pick(0, 1)) {
                spec.loopStart = static_cast<UInt32>(pick(0, int(frames) / 2));
                spec.loopEnd = static_cast<UInt32>(pick(int(spec.loopStart), int(frames) - 1));
            }
            // A streamed voice steps at most a ring's worth of frames in a block.
            spec.rate = static_cast<float>(streamed ? pick(8000, 48000) : pick(8000, 96000));
            // Roots below 0 are drawn only for zones that are not streamed.
            spec.root = streamed ? pick(20, 100) : pick(-20, 100);
            spec.pan = static_cast<UInt8>(pick(0, 127));
            // One zone in four joins group 1; in the reference renderer, starting such a zone
            // frees the slot's other group 1 voices.
            spec.group = static_cast<UInt8>(pick(0, 3) == 0 ? 1 : 0);
            spec.level = static_cast<SInt8>(pick(1, 127));
            const int lo = pick(0, 100);
            const int hi = pick(lo, 127), loVel = pick(1, 64), hiVel = pick(64, 127);
            // LoadStreamedZone takes no velocity range, so the range is set on the zone
            // afterwards.
            if (streamed) {
                const bool bigEndian = pick(0, 1);
                const FSSpec file = WriteSampleFile(options.streamFolder + "/slot" + std::to_string(s), spec,
                                                    bigEndian, 8);
                LoadStreamedZone(e, s, z, spec, file, 8, bigEndian, lo, hi);
                e.Zone(s, z).loVel = SInt8(loVel);
                e.Zone(s, z).hiVel = SInt8(hiVel);
            } else {
                LoadZone(e, s, z, spec, lo, hi, loVel, hiVel);
            }
            e.Zone(s, z).tuning = tuning;
            e.Zone(s, z).envelope = RandomEnvelope(rng);
        }
        MapSlot(e, s, s);
    }
    e.streamFromDisk = !options.streamFolder.empty();
    e.slotCount = static_cast<UInt8>(options.slots);
    e.ready = 1;
}

// The MIDI of one block: a few notes and controllers on the scene's channels.
inline std::vector<DorvuMIDIPacket> RandomEvents(std::mt19937& rng, int channels) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<DorvuMIDIPacket> events;
    // About one block in four gets 1 to 6 events. Of each event's ten-way draw, four give a
    // note-on, two a note-off, one a controller and three a pitch bend.
    const int count = pick(0, 3) == 0 ? pick(1, 6) : 0;
    for (int i = 0; i < count; ++i) {
        const UInt8 ch = static_cast<UInt8>(pick(0, channels - 1));
        DorvuMIDIPacket p{0, 0, 0, 0, 0};
        switch (pick(0, 9)) {
            case 0: case 1: case 2: case 3:
                // Velocities start at 1, so no note-on here turns into a note-off.
                p = {UInt8(0x90 | ch), UInt8(pick(20, 110)), UInt8(pick(1, 127)), 0, 0};
                break;
            case 4: case 5:
                p = {UInt8(0x80 | ch), UInt8(pick(20, 110)), 0, 0, 0};
                break;
            case 6: {
                // Sustain appears twice in the list, which doubles its chance.
                static const UInt8 controllers[] = {1, 2, 7, 10, 11, 64, 64, 121, 123, 120};
                p = {UInt8(0xB0 | ch), controllers[pick(0, 9)], UInt8(pick(0, 127)), 0, 0};
                break;
            }
            default:
                p = {UInt8(0xE0 | ch), UInt8(pick(0, 127)), UInt8(pick(0, 127)), 0, 0};
                break;
        }
        events.push_back(p);
    }
    return events;
}

}  // namespace enginetest
