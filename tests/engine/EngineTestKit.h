// Test helpers: an engine on the heap, zones filled through the loading
// interface as the instrument loader fills them, MIDI and rendering in one call.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/CDRE.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacMemory.h"

namespace enginetest {

inline std::unique_ptr<CDRE> MakeEngine() {
    return std::unique_ptr<CDRE>(new CDRE(nullptr));
}

// Sample frames as the engine holds them: channels interleaved, each
// sample a signed value of `bytes` bytes, little-endian.
struct SampleSpec {
    int bytes = 2;
    int channels = 1;
    std::vector<SInt32> values;  // frames × channels, already on the sample's own scale
    float rate = 44100.0f;
    int root = 60;
    UInt32 loopStart = 0, loopEnd = 0;
    UInt8 pan = 64;
    UInt8 group = 0;
    SInt8 level = 127;
    UInt32 frames() const { return static_cast<UInt32>(values.size() / channels); }
};

inline SampleSpec Sine(double cyclesPerFrame, UInt32 frames, double amplitude, int bytes = 2, int channels = 1) {
    SampleSpec s;
    s.bytes = bytes;
    s.channels = channels;
    const double full = std::ldexp(1.0, 8 * bytes - 1) - 1;
    for (UInt32 f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s.values.push_back(static_cast<SInt32>(
                std::lround(full * amplitude * std::sin(2 * M_PI * cyclesPerFrame * f + c * 0.5))));
    return s;
}

// The little-endian bytes of the frames (no lead).
inline std::vector<char> SampleBytes(const SampleSpec& spec, UInt32 firstFrame, UInt32 frameCount) {
    std::vector<char> bytes;
    for (UInt32 f = firstFrame; f < firstFrame + frameCount; ++f)
        for (int c = 0; c < spec.channels; ++c) {
            const UInt32 v = static_cast<UInt32>(spec.values[f * spec.channels + c]);
            for (int b = 0; b < spec.bytes; ++b) bytes.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
        }
    return bytes;
}

// Writes zone z of slot s through the engine's loading interface, as the
// loader does: a block with a four-byte lead (owned by the zone alone), the
// sample record, a plain envelope, the zone's key and velocity ranges.
// residentFrames limits what is held in memory (stream mode).
inline void LoadZone(CDRE& e, int s, int z, const SampleSpec& spec, int loKey = 1, int hiKey = 127,
                     int loVel = 1, int hiVel = 127, UInt32 residentFrames = 0xFFFFFFFF) {
    const UInt32 resident = spec.frames() < residentFrames ? spec.frames() : residentFrames;
    std::vector<char> body = SampleBytes(spec, 0, resident);
    TSampleBlock block;
    block.block = NewHandle(static_cast<Size>(body.size() + 4));
    std::memcpy(*block.block + 4, body.data(), body.size());
    std::memcpy(*block.block, body.data(), body.size() < 4 ? body.size() : 4);
    TSampleFacts& facts = block.facts;
    facts.bytesPerSample = static_cast<UInt16>(spec.bytes);
    facts.channels = static_cast<SInt16>(spec.channels);
    facts.frames = resident;
    facts.totalFrames = spec.frames();
    facts.rate = spec.rate;
    if (e.zoneCount[s] <= z) e.InstallZones(s, z + 1, true);
    e.SetZoneSample(s, z, TSampleStore::Adopt(std::move(block)), FSSpec{});
    TZoneSound sound;
    sound.rootKey = static_cast<SInt16>(spec.root);
    sound.pan = spec.pan;
    sound.group = spec.group;
    sound.level = spec.level;
    sound.loopStart = spec.loopStart;
    sound.loopEnd = spec.loopEnd;
    sound.envelope = BufferEnvelope{1, {0, 4096, 4096, 4096, 4096, 0}, {0, 0, 0, 0, -4096 * 65536 / 4}, {0, 0, 0, 0, 4}};
    e.SetZoneSound(s, z, sound);
    e.SetZoneRange(s, z, loKey, hiKey, loVel, hiVel);
}

// Writes a sample file: `header` bytes, the frames (big-endian samples when
// asked), then `trailer` bytes of other data. Returns its spec.
inline FSSpec WriteSampleFile(const std::string& path, const SampleSpec& spec, bool bigEndian = false,
                              size_t header = 0, size_t trailer = 0) {
    std::vector<char> body = SampleBytes(spec, 0, spec.frames());
    if (bigEndian)
        for (size_t i = 0; i + spec.bytes <= body.size(); i += spec.bytes)
            std::reverse(body.begin() + long(i), body.begin() + long(i + spec.bytes));
    std::ofstream out(path, std::ios::binary);
    out << std::string(header, 'h');
    out.write(body.data(), std::streamsize(body.size()));
    out << std::string(trailer, 't');
    out.close();
    FSSpec fs{};
    FSSpecFromPath(path, &fs);
    return fs;
}

// Zone z of slot s in stream mode, as the loader leaves it: the first 65536
// frames in memory, the file and the offset of its sample data.
inline void LoadStreamedZone(CDRE& e, int s, int z, const SampleSpec& spec, const FSSpec& file,
                             UInt32 dataOffset = 0, bool swap = false, int loKey = 1, int hiKey = 127) {
    LoadZone(e, s, z, spec, loKey, hiKey, 1, 127, kResidentStreamFrames);
    e.Zone(s, z).file = file;
    e.Zone(s, z).dataOffset = dataOffset;
    e.Zone(s, z).swap = swap;
    e.streamFromDisk = 1;
}

// Enters every zone of a slot into a channel's note map, in zone order.
inline void MapSlot(CDRE& e, int s, int channel) {
    for (int z = 0; z < e.zoneCount[s]; ++z) e.MapZone(channel, s, z);
}

// The slot records an instrument load writes (plain defaults, new curves).
inline void SetSlotDefaults(CDRE& e, int s) { e.SetSlotSound(s, TSlotSound{}); }

// One instrument in slot 0, one zone, mapped on channel 0, ready.
inline void LoadSingle(CDRE& e, const SampleSpec& spec) {
    StRenderGate gate(&e);
    SetSlotDefaults(e, 0);
    LoadZone(e, 0, 0, spec);
    MapSlot(e, 0, 0);
    e.SetSlots(1, false);
    e.ready = 1;
}

// One streamed zone in slot 0 (its data at `dataOffset` in `file`), mapped on
// channel 0, ready; the gate's end opens the file and makes the rings.
inline void LoadStreamedSingle(CDRE& e, const SampleSpec& spec, const FSSpec& file, UInt32 dataOffset = 0,
                               bool swap = false) {
    StRenderGate gate(&e);
    SetSlotDefaults(e, 0);
    LoadStreamedZone(e, 0, 0, spec, file, dataOffset, swap);
    MapSlot(e, 0, 0);
    e.slotCount = 1;
    e.ready = 1;
}

inline void Send(CDRE& e, UInt8 status, UInt8 d1 = 0, UInt8 d2 = 0) {
    DorvuMIDIPacket p{status, d1, d2, 0, 0};
    e.ProcessPacket(&p);
}

struct Block {
    SInt32 out[4][2][32];
};

inline Block Render(CDRE& e, int n = 32) {
    Block b{};
    e.CalcAudioBuffer(b.out, n);
    return b;
}

// Renders `blocks` blocks and returns one side of one pair, frame after frame.
inline std::vector<SInt32> RenderSide(CDRE& e, int blocks, int pair, int side, int n = 32) {
    std::vector<SInt32> out;
    for (int i = 0; i < blocks; ++i) {
        Block b = Render(e, n);
        out.insert(out.end(), b.out[pair][side], b.out[pair][side] + n);
    }
    return out;
}

inline int ActiveVoices(const CDRE& e) {
    int n = 0;
    for (int v = 0; v < kVoices; ++v) n += e.voiceChannel[v] != kFreeVoice;
    return n;
}

}  // namespace enginetest
