/*
 * Renders the engine's blocks a second time, by a plain frame-by-frame path over the same loaded
 * data, so that the comparison test can demand identical bits. Loaded is its only reader of the
 * engine's load, and State copies the engine's note map once and keeps its own ring, channels and
 * voices. Queue filters a packet as ProcessPacket does and places it in the ring. Render drains
 * the ring, applying notes, controllers, program changes and bend, then passes each voice below
 * the limit through envelope, LFO, gain ramp, interpolated fetch and low-pass, mixing in 64 bits
 * before saturating. A block's packets must be queued before its Render.
 */
#include "tests/engine/ReferenceRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/SaturatingMath.h"
#include "foundation/utilities/NumericUtils.h"
#include "platform/carbon/Files.h"
#include "tests/engine/CurveFormulas.h"

// The engine's mended edge cases, which this renderer follows where the
// engine's description leaves them open or gets them wrong:
// - MIDI: data bytes of 128 and above drop the message; the drain takes at
//   most one lap of the ring; a zone beyond its slot's zones, or without
//   data, starts no voice; an output pair outside 0..3 plays on pair 0.
// - Voices: a root key transposed below key 0 stays negative; pitch steps
//   beyond 126 octaves stop there; steps saturate at 32 bits; a one-shot
//   voice whose sample ended is not caught again by the sustain pedal.
// - Blocks: envelopes and the LFO step on the 32-frame grid of the voice's
//   own time (frames since note-on), also for slices shorter than 32 frames;
//   a one-frame slice takes the target gain; the LFO phase is taken modulo
//   65536 without overflowing; the LFO's filter factor stops at 0.
// - Mix: 64-bit sums saturated to 32 bits; a voice's loudness for stealing is
//   its own last contribution (0 when it ended inside the block).
// - Streams: frames past the end of the file play as silence.
// - Curves: a pan byte above 127 gives the nearest end of the pan range; a
//   byte that would index past a curve reads the curve's nearest end
//   (CurveFormulas.cpp).

namespace enginetest {
namespace {

constexpr int kFree = kFreeVoice;
// Streamed zones longer than this read every frame from this index onward straight from their
// file.
constexpr UInt64 kResident = 65536;  // frames held in memory while streaming

// ---- What a load wrote, read in one place ----------------------------------
// The renderer reads an engine's loaded data only through this seam, so that
// a change of how the engine keeps it touches nothing else here.
struct Loaded {
    // A reference into the engine, which must outlive the renderer.
    CDRE& e;

    int ZoneCount(int s) const { return e.zoneCount[s]; }
    const TZone& Zone(int s, int z) const { return e.Zone(s, z); }
    int SlotCount() const { return e.slotCount; }
    bool BankMode() const { return e.bankMode != 0; }
    bool Streaming() const { return e.streamFromDisk != 0; }
    float OutputRate() const { return e.outputRate; }
    UInt32 VoiceLimit() const { return e.voiceLimit; }
    int Headroom() const { return e.headroom; }

    bool Track(int s) const { return e.slotTrack[s] != 0; }
    const TSlotTuning& Tuning(int s) const { return e.slotTuning[s]; }
    const FilterPacket& Filter(int s) const { return e.slotFilter[s]; }
    const LFOPacket& Lfo(int s) const { return e.slotLFO[s]; }
    SInt8 VelocityAmpMod(int s) const { return e.slotVelAmpMod[s]; }
    SInt8 BalanceAmpMod(int s) const { return e.slotBalanceMod[s]; }
    bool NewCurves(int s) const { return e.slotNewCurves[s] != 0; }
    UInt8 Output(int s) const { return e.slotOutput[s]; }
    UInt8 Level(int s) const { return e.slotLevel[s]; }
    UInt8 Pan(int s) const { return e.slotPan[s]; }
    UInt8 Patch(int s) const { return e.slotPatch[s]; }
    UInt8 Bank(int s) const { return e.slotBank[s]; }

};

// ---- The curves, from their formulas (CurveFormulas.h) ---------------------
const UInt16* EnvelopeCurve(bool newCurves) {
    // New curves use the dB table and old ones the cosine table; the same table also shapes the
    // LFO's amplitude gain.
    return newCurves ? curves::Formulas().envDb : curves::Formulas().envCosine;
}

// One side's gain of a voice of slot s; the arguments as bytes, as the voice passes them.
int Amp(const Loaded& loaded, int s, int velocity, int volume, int pan, int expression, int level) {
    // Each byte argument is masked to 0..255 before the curve formula runs. SetGains passes 127 -
    // pan for the left side and pan for the right.
    const auto calc = loaded.NewCurves(s) ? &curves::AmpNew : &curves::AmpOld;
    return calc(velocity & 0xFF, volume & 0xFF, pan & 0xFF, expression & 0xFF, loaded.VelocityAmpMod(s),
                loaded.BalanceAmpMod(s), static_cast<SInt8>(level));
}

// ---- The low-pass filter ---------------------------------------------------
struct LowPass {
    // A biquad low-pass whose coefficients are divided by a0 on every Refresh. x1, x2, y1 and y2
    // carry the last inputs and outputs across blocks, with one filter per side.
    float sampleRate = 44100.0f, cutoff = 1000.0f, q = 1.0f, gain = 1.0f;
    float nb0 = 0, nb1 = 0, nb2 = 0, na1 = 0, na2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    LowPass() { Refresh(); }
    void Set(float newCutoff, float newQ, float newGain) {
        cutoff = newCutoff;
        q = newQ;
        gain = newGain;
        Refresh();
    }
    void Rate(float rate) {
        sampleRate = rate;
        Refresh();
    }
    void Clear() { x1 = x2 = y1 = y2 = 0.0f; }
    void Refresh() {
        // A cutoff of exactly 0 becomes 0.1, and one above 0.499 of the sample rate is lowered to
        // that; the cutoff member itself is changed.
        if (cutoff == 0.0f) cutoff = 0.1f;
        if (cutoff > sampleRate * 0.499f) cutoff = sampleRate * 0.499f;
        const float w = 6.2831855f * cutoff / sampleRate;
        // c = cos w and s = sin w, each the float nearest the exact value:
        // the double functions' error is far below a float's step.
        const float c = static_cast<float>(std::cos(static_cast<double>(w)));
        const float s = static_cast<float>(std::sin(static_cast<double>(w)));
        const float alpha = s / (2.0f * q);
        const float b0 = (1.0f - c) / 2.0f, b1 = 1.0f - c, b2 = b0;
        const float a0 = 1.0f + alpha, a1 = -2.0f * c, a2 = 1.0f - alpha;
        nb0 = b0 / a0;
        nb1 = b1 / a0;
        nb2 = b2 / a0;
        na1 = a1 / a0;
        na2 = a2 / a0;
    }
    // Filters in place. The gain scales each input before it enters the filter, and each output is
    // saturated to 32 bits.
    void Run(SInt32* samples, int n) {
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(samples[i]) * gain;
            const float y = nb0 * x + nb1 * x1 + nb2 * x2 - na1 * y1 - na2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            samples[i] = SaturateToInt<SInt32>(y);
        }
    }
};

// ---- Streamed frames ----
// The frames of a streamed zone past its resident part, straight from the
// sample file (read once): where the engine's disk streams must have put them.
const std::vector<char>& FileBytes(const FSSpec& file) {
    // Each path is read once into a static map kept for the whole process; later calls return
    // those bytes even if the file has since changed.
    static std::map<std::string, std::vector<char>> files;
    const std::string path = FSSpecToPath(file);
    auto found = files.find(path);
    if (found == files.end()) {
        std::ifstream in(path, std::ios::binary);
        found = files.emplace(path, std::vector<char>(std::istreambuf_iterator<char>(in), {})).first;
    }
    return found->second;
}

// pos is the playback position in frames with 12 fraction bits, and step is its advance per output
// frame at unity pitch (4096 for one source frame). rampGain is the last gain target before its
// 20-bit shift. envLevel is 16.16, and its top part indexes the envelope curve.
struct VoiceRecord {
    UInt8 channel = kFree;
    UInt8 key = 0;
    int slot = 0, zone = 0;
    UInt8 velocity = 0;
    bool held = false, released = false, ended = false, looping = false, stereo = false;
    UInt32 startBlock = 0;
    int output = 0;
    SInt16 envStage = 0;
    SInt32 envLevel = 0, envCounter = 0;
    UInt32 frames = 0;  // since note-on
    UInt32 lfoCounter = 0;
    SInt32 filterCounter = 0;
    float lfoValue = 0, lfoStep = 0, lfoRate = 0;
    UInt8 gain[2] = {0, 0};
    UInt32 rampGain[2] = {0, 0};
    SInt32 lastOut[2] = {0, 0};
    UInt32 bytes = 2, channels = 1;
    const char* data = nullptr;
    UInt32 resident = 0;
    UInt64 lastFrame = 0, loopStart = 0, loopEnd = 0;
    float rate = 44100.0f;
    SInt16 root = 60;
    UInt32 step = 0;
    UInt64 pos = 0;
    LowPass filter[2];

    // Voices whose last frame lies past kPos32LastFrame keep a 64-bit position; the others wrap it
    // at 32 bits.
    bool Wide() const { return lastFrame > kPos32LastFrame; }
};

// Volume and pan replace the slot's level and pan only after a controller has set them (volumeSet,
// panSet). Bend 8192 is the centre, and bank 0 means no bank select seen yet.
struct Channel {
    UInt8 volume = 127, pan = 64, expression = 127, breath = 0, mod = 0, sustain = 0, bank = 0;
    UInt16 bend = 8192;
    bool volumeSet = false, panSet = false;
};

// Copies 4 bytes, keeps as many top bytes of the word as the sample has, then shifts right by 8
// with sign. A 16-bit 0x1234 in the top two bytes gives 0x12340000 >> 8 = 0x123400, so every width
// comes out on a 24-bit scale.
SInt32 ReadWord(const char* p, UInt32 bytes) {
    UInt32 w = 0;
    std::memcpy(&w, p, 4);
    const UInt32 keep = bytes >= 4 ? 0xFFFFFFFFu : ~((1u << (8 * (4 - bytes))) - 1);
    return static_cast<SInt32>(w & keep) >> 8;
}

// The wheel moves the depth between the part not given over to it and the full depth: depth -80
// with share 25 gives -60 at wheel 0 and -80 at wheel 127.
float Depth(SInt32 d, SInt32 share, UInt8 wheel) {
    const float magnitude = static_cast<float>(d < 0 ? -SInt64(d) : SInt64(d));
    const float base = magnitude * (1.0f - static_cast<float>(share) / 100.0f);
    const float effective = base + static_cast<float>(wheel) / 127.0f * (magnitude - base);
    return d < 0 ? -effective : effective;
}

// Takes the larger magnitude of the two sides in 32-bit unsigned arithmetic, so the most negative
// sample gives 2147483648 instead of overflowing.
UInt32 Loudness(const SInt32 lastOut[2]) {
    auto magnitude = [](SInt32 x) { return x < 0 ? UInt32(0) - UInt32(x) : UInt32(x); };
    const UInt32 l = magnitude(lastOut[0]), r = magnitude(lastOut[1]);
    return l > r ? l : r;
}

}  // namespace

struct ReferenceRenderer::State {
    // The note map is copied from the engine as it stands, so later program changes rewrite only
    // this copy. Ring slots with status 0 count as empty.
    explicit State(CDRE& e) : loaded{e} {
        const std::size_t cells = std::size_t(kMidiChannels) * kKeys * kVelocities;
        layers.assign(&e.noteLayers[0][0][0], &e.noteLayers[0][0][0] + cells);
        slots.assign(&e.noteSlot[0][0][0][0], &e.noteSlot[0][0][0][0] + cells * kMaxLayers);
        zones.assign(&e.noteZone[0][0][0][0], &e.noteZone[0][0][0][0] + cells * kMaxLayers);
        for (VoiceRecord& v : voices) {
            v.filter[0].Rate(loaded.OutputRate());
            v.filter[1].Rate(loaded.OutputRate());
        }
        for (DorvuMIDIPacket& p : ring) p = DorvuMIDIPacket{0, 0, 0, 0, 0};
    }

    Loaded loaded;
    VoiceRecord voices[kVoices];
    Channel channels[kMidiChannels];
    // The note map: the load's, then what program changes make of it.
    std::vector<SInt8> layers;
    std::vector<UInt8> slots;
    std::vector<UInt16> zones;
    DorvuMIDIPacket ring[kRingSlots];
    // ringWrite starts one before slot 0, so the first kept packet lands there. blockCounter
    // starts at 1 and reads 2 during the first block's drain.
    int ringWrite = -1, ringRead = 0;
    UInt32 blockCounter = 1;

    // Cell index in channel, key, velocity order. The slots and zones vectors hold kMaxLayers
    // entries per cell, starting at cell * kMaxLayers.
    std::size_t Cell(int c, int k, int vel) const { return (std::size_t(c) * kKeys + k) * kVelocities + vel; }
    // voiceLimit is clamped to 1..kVoices, so a limit of 0 still allows one voice.
    int Limit() const {
        const UInt32 limit = loaded.VoiceLimit();
        return limit < 1 ? 1 : limit > UInt32(kVoices) ? kVoices : int(limit);
    }
    template <class Act>
    void ForChannel(int c, Act act) {
        for (int v = 0; v < Limit(); ++v)
            if (voices[v].channel == c) act(v);
    }

    // ---- MIDI in: what is kept, and the ring ----
    void Queue(DorvuMIDIPacket p) {
        // Drops statuses below 0x80; notes, controllers and bend with a data byte of 128 or more;
        // controllers other than the handled numbers; bank select and program change outside bank
        // mode; and system messages other than start, continue and stop. Pressure messages fall
        // through unkept.
        auto data = [](UInt8 b) { return b < 0x80; };
        const UInt8 kind = p.status & 0xF0;
        bool keep = false;
        if (p.status < 0x80) {
            keep = false;
        } else if (kind == 0x80 || kind == 0x90) {
            keep = data(p.data1) && data(p.data2);
            // Velocity 0 rewrites a note-on to a note-off on the same channel: 0x93 becomes 0x83.
            if (kind == 0x90 && p.data2 == 0) p.status = static_cast<UInt8>(0x80 | (p.status & 0x0F));
        } else if (kind == 0xB0) {
            keep = data(p.data1) && data(p.data2);
            // 107 and 110 are renamed before the number check, so they pass as volume and pan.
            if (p.data1 == 107) p.data1 = 7;
            if (p.data1 == 110) p.data1 = 10;
            const int cc = p.data1;
            keep = keep && (cc == 1 || cc == 2 || cc == 7 || cc == 10 || cc == 11 || cc == 64 || cc == 120 ||
                            cc == 121 || cc == 123 || (cc == 0 && loaded.BankMode()));
        } else if (kind == 0xC0) {
            keep = data(p.data1) && loaded.BankMode();
        } else if (kind == 0xE0) {
            keep = data(p.data1) && data(p.data2);
        } else if (kind == 0xF0) {
            keep = p.status == 0xFA || p.status == 0xFB || p.status == 0xFC;
        }
        if (!keep) return;
        // The index advances before the occupancy check. A packet that finds its slot full is
        // lost, yet the next packet goes to the slot after it.
        ringWrite = ringWrite + 1 >= kRingSlots ? 0 : ringWrite + 1;
        if (ring[ringWrite].status != 0) return;  // an unread message is never overwritten
        ring[ringWrite] = p;
    }

    // blockCounter moves first, so voices started by this drain carry the block number that
    // Release compares. The drain stops at the first empty slot, takes at most one lap, and frees
    // each slot by zeroing its status.
    void Drain() {
        ++blockCounter;
        for (int taken = 0; taken < kRingSlots && ring[ringRead].status != 0; ++taken) {
            Apply(ring[ringRead]);
            ring[ringRead].status = 0;
            ringRead = ringRead + 1 >= kRingSlots ? 0 : ringRead + 1;
        }
    }

    void Apply(const DorvuMIDIPacket& p) {
        const int c = p.status & 0x0F;
        switch (p.status & 0xF0) {
            case 0x80:
                ForChannel(c, [&](int v) {
                    if (voices[v].key == p.data1) Release(v);
                });
                break;
            case 0x90: {
                // Each layer of the cell starts its own voice, up to kMaxLayers.
                const int count = layers[Cell(c, p.data1, p.data2)];
                for (int i = 0; i < count && i < kMaxLayers; ++i) StartVoice(c, p.data1, p.data2, i);
                break;
            }
            case 0xB0:
                Controller(c, p.data1, p.data2);
                break;
            case 0xC0:
                ChangePatch(c, p.data1);
                break;
            case 0xE0:
                // A 14-bit bend from two 7-bit bytes: data1 0 with data2 64 gives 8192, the
                // centre. Every voice on the channel then gets a new step.
                channels[c].bend = static_cast<UInt16>(p.data2 * 128 + p.data1);
                ForChannel(c, [&](int v) { SetStep(v); });
                break;
            default:
                break;  // Start, Continue and Stop drive the recording only
        }
    }

    void Controller(int c, int cc, int value) {
        Channel& ch = channels[c];
        switch (cc) {
            case 0:
                // Bank select v is stored as v + 1, so 0 stays free to mean no bank selected, and
                // bank select 1 matches slots of bank 2.
                ch.bank = static_cast<UInt8>(value + 1);
                break;
            case 1:
                ch.mod = static_cast<UInt8>(value);
                break;
            case 2:
                ch.breath = static_cast<UInt8>(value);
                ForChannel(c, [&](int v) { SetFilter(v, 1.0f); });
                break;
            case 7:
                ch.volumeSet = true;
                ch.volume = static_cast<UInt8>(value);
                ForChannel(c, [&](int v) { SetGains(v); });
                break;
            case 10:
                ch.panSet = true;
                ch.pan = static_cast<UInt8>(value);
                ForChannel(c, [&](int v) { SetGains(v); });
                break;
            case 11:
                ch.expression = static_cast<UInt8>(value);
                ForChannel(c, [&](int v) { SetGains(v); });
                break;
            case 64:
                // Pedal up releases the voices the pedal held. Pedal down catches a released voice
                // whose sample has not ended and sends it to stage 5 with a fresh counter.
                ch.sustain = value != 0;
                ForChannel(c, [&](int v) {
                    VoiceRecord& voice = voices[v];
                    if (value == 0) {
                        if (voice.held) voice.released = true;
                    } else if (voice.released && !voice.ended) {
                        voice.released = false;
                        voice.envStage = 5;
                        voice.envCounter = 0;
                        voice.held = true;
                    }
                });
                break;
            case 120:
                ForChannel(c, [&](int v) { Free(v); });
                break;
            case 121:
                // Reset restores every channel default except the bank, then recomputes the gains,
                // steps and filters of the channel's voices.
                ch = Channel{.bank = ch.bank};
                ForChannel(c, [&](int v) {
                    SetGains(v);
                    SetStep(v);
                    SetFilter(v, 1.0f);
                });
                break;
            case 123:
                ForChannel(c, [&](int v) { Release(v); });
                break;
            default:
                break;
        }
    }

    // A note off of a voice's key: its release, or the pedal's hold. A note
    // released in the block it started releases from its sustain level.
    void Release(int v) {
        VoiceRecord& voice = voices[v];
        // The level is 16.16, so a sustain level of 2048 starts the release at 2048 * 65536.
        if (voice.startBlock == blockCounter)
            voice.envLevel = loaded.Zone(voice.slot, voice.zone).envelope.level[3] * 65536;
        // With the pedal down the voice is only held; Controller releases it when the pedal lifts.
        if (channels[voice.channel].sustain)
            voice.held = true;
        else
            voice.released = true;
    }

    void Free(int v) { voices[v].channel = kFree; }

    // The channel's map is cleared first, so a program that no slot answers leaves the channel
    // silent. The first slot whose bank equals the channel's stored bank and whose patch equals
    // program + 1 answers. Its zones, up to kMaxInstRows, fill cells from key 1 and velocity 0 in
    // zone order, at most kMaxLayers per cell; a zone that reaches a full cell is skipped there.
    void ChangePatch(int c, int program) {
        for (int k = 0; k < kKeys; ++k)
            for (int vel = 0; vel < kVelocities; ++vel) layers[Cell(c, k, vel)] = 0;
        int slot = -1;
        for (int s = 0; s < loaded.SlotCount() && slot < 0; ++s)
            if (loaded.Bank(s) == channels[c].bank && loaded.Patch(s) == program + 1) slot = s;
        if (slot < 0) return;
        for (int z = 0; z < loaded.ZoneCount(slot) && z < kMaxInstRows; ++z) {
            const TZone& zone = loaded.Zone(slot, z);
            for (int k = zone.loKey < 1 ? 1 : zone.loKey; k <= zone.hiKey; ++k)
                for (int vel = zone.loVel < 0 ? 0 : zone.loVel; vel <= zone.hiVel; ++vel) {
                    const std::size_t cell = Cell(c, k, vel);
                    if (layers[cell] >= kMaxLayers) continue;
                    slots[cell * kMaxLayers + layers[cell]] = static_cast<UInt8>(slot);
                    zones[cell * kMaxLayers + layers[cell]] = static_cast<UInt16>(z);
                    ++layers[cell];
                }
        }
    }

    // ---- Voices ----
    int ChooseVoice() const {
        // A free voice below the limit is taken first, at the lowest index. Otherwise three passes
        // look at released voices, then held ones, then the rest. The first pass that finds any
        // returns its quietest voice by last output, taking the earlier index on a tie.
        const int limit = Limit();
        for (int v = 0; v < limit; ++v)
            if (voices[v].channel == kFree) return v;
        // The quietest released voice, else held by the pedal, else any; the lowest index among equals.
        int best = 0;
        for (int kind = 0; kind < 3; ++kind) {
            bool found = false;
            UInt32 quietest = 0;
            for (int v = 0; v < limit; ++v) {
                const VoiceRecord& voice = voices[v];
                const int k = voice.released ? 0 : voice.held ? 1 : 2;
                if (k != kind) continue;
                const UInt32 loudness = Loudness(voice.lastOut);
                if (!found || loudness < quietest) {
                    found = true;
                    quietest = loudness;
                    best = v;
                }
            }
            if (found) return best;
        }
        return best;
    }

    void StartVoice(int c, int key, int velocity, int layer) {
        const std::size_t cell = Cell(c, key, velocity) * kMaxLayers + layer;
        const int s = slots[cell], z = zones[cell];
        // A zone past the slot's count, a zone without data or frames, or an unusable sample width
        // or channel count starts no voice.
        if (z >= loaded.ZoneCount(s)) return;
        const TZone& zone = loaded.Zone(s, z);
        const ZoneSampleInfo& info = zone.sample;
        // Streaming voices run to the zone's total frames, while only info.frames of them are
        // resident.
        const UInt32 frames = loaded.Streaming() ? zone.totalFrames : info.frames;
        if (!info.data || info.frames == 0 || frames == 0 || info.bytesPerSample < 1 || info.bytesPerSample > 4 ||
            info.channels < 1)
            return;

        const int v = ChooseVoice();
        VoiceRecord& voice = voices[v];
        voice.channel = static_cast<UInt8>(c);
        voice.held = false;
        voice.key = static_cast<UInt8>(key);
        voice.pos = 0;
        voice.slot = s;
        voice.zone = z;
        voice.envCounter = 0;
        voice.envStage = 0;
        voice.envLevel = 0;
        voice.lfoCounter = 0;
        // An output pair outside 0..kOutputPairs - 1 plays on pair 0.
        voice.output = loaded.Output(s) < kOutputPairs ? loaded.Output(s) : 0;
        voice.lfoValue = voice.lfoStep = voice.lfoRate = 0;
        voice.released = voice.ended = false;
        voice.frames = 0;
        voice.startBlock = blockCounter;
        voice.velocity = static_cast<UInt8>(velocity);
        voice.rampGain[0] = voice.rampGain[1] = 0;
        // Until it renders, a new voice counts as loudness 2 in ChooseVoice.
        voice.lastOut[0] = voice.lastOut[1] = -2;
        // SetGains runs after the channel, slot, zone and velocity are in place; SetStep below
        // needs the rate and root.
        SetGains(v);
        voice.bytes = info.bytesPerSample;
        voice.lastFrame = frames - 1;
        voice.channels = static_cast<UInt32>(info.channels & 0xFF);
        voice.stereo = info.channels >= 2;
        voice.loopStart = info.loopStart;
        voice.loopEnd = info.loopEnd;
        voice.rate = info.sampleRate;
        voice.root = info.rootKey;
        voice.data = info.data;
        voice.resident = info.frames;
        SetStep(v);
        // A voice loops only with its envelope on and its loop points inside the sample: loopStart
        // < loopEnd <= lastFrame and loopStart < lastFrame.
        voice.looping = (zone.envelope.on & 0xFF) && voice.loopStart < voice.loopEnd &&
                        voice.loopStart < voice.lastFrame && voice.loopEnd <= voice.lastFrame;
        if (loaded.Filter(s).on) {
            SetFilter(v, 1.0f);
            voice.filter[0].Clear();
            voice.filter[1].Clear();
        }
        // A nonzero group frees the slot's other voices below the limit whose zones share that
        // group.
        if (info.group != 0) {
            for (int u = 0; u < Limit(); ++u) {
                if (u == v || voices[u].channel == kFree || voices[u].slot != s) continue;
                if (loaded.Zone(s, voices[u].zone).sample.group == info.group) Free(u);
            }
        }
    }

    void SetGains(int v) {
        VoiceRecord& voice = voices[v];
        const int s = voice.slot;
        const Channel& ch = channels[voice.channel];
        const ZoneSampleInfo& info = loaded.Zone(s, voice.zone).sample;
        // A channel pan, once set, replaces the slot's pan, and curves::Pan combines it with the
        // sample's pan; the left side gets 127 - pan.
        const int pan = curves::Pan(ch.panSet ? ch.pan : loaded.Pan(s), info.pan);
        const int volume = ch.volumeSet ? ch.volume : loaded.Level(s);
        const int velocity = voice.velocity, expression = ch.expression, level = info.level;
        voice.gain[0] = static_cast<UInt8>(Amp(loaded, s, velocity, volume, 127 - pan, expression, level));
        voice.gain[1] = static_cast<UInt8>(Amp(loaded, s, velocity, volume, pan, expression, level));
    }

    // Pitch in semitones: the key, instrument and zone tuning in cents, and the bend scaled by
    // bendRange read as signed. Bend 16383 with range 2 adds 2 * 8191 / 8192 semitones.
    float Pitch(const VoiceRecord& voice) const {
        const TSlotTuning& t = loaded.Tuning(voice.slot);
        return static_cast<float>(voice.key) + static_cast<float>(t.instTuning) / 100.0f +
               static_cast<float>(loaded.Zone(voice.slot, voice.zone).tuning) / 100.0f +
               static_cast<float>(static_cast<SInt8>(t.bendRange)) *
                   static_cast<float>(channels[voice.channel].bend - 8192) / 8192.0f;
    }

    void SetStep(int v) {
        VoiceRecord& voice = voices[v];
        const float outputRate = loaded.OutputRate();
        // Octaves are clamped to ±126 before the power of two. Without tracking the step is just
        // the rate ratio: a 22050 sample at 44100 output steps 2048, half a frame.
        if (loaded.Track(voice.slot)) {
            float octaves = (Pitch(voice) - static_cast<float>(voice.root)) / 12.0f;
            if (octaves < -126.0f) octaves = -126.0f;
            if (octaves > 126.0f) octaves = 126.0f;
            voice.step = RoundSaturate<UInt32>(double(fastpow2(octaves)) * 4096.0 * voice.rate / outputRate);
        } else {
            voice.step = RoundSaturate<UInt32>(voice.rate * 4096.0f / outputRate);
        }
    }

    // Cutoff is scaled in octaves: keyTracking / 50 per octave away from key 60 when the slot
    // tracks, velocity / 100 per 64 velocity steps away from 64, and breath / 100 at full breath.
    // keyTracking 50 on key 72 doubles it. The result is capped at half the output rate minus 1, q
    // is resonance / 10 + 1, and gain is 10^(gain / 100), so gain 100 means ten times.
    void SetFilter(int v, float lfoFactor) {
        VoiceRecord& voice = voices[v];
        const FilterPacket& f = loaded.Filter(voice.slot);
        const Channel& ch = channels[voice.channel];
        float cutoff = static_cast<float>(f.cutoff);
        if (f.keyTracking != 0 && loaded.Track(voice.slot))
            cutoff *= fastpow2(static_cast<float>(f.keyTracking) / 50.0f * static_cast<float>(voice.key - 60) / 12.0f);
        if (f.velocity != 0)
            cutoff *= fastpow2(static_cast<float>(f.velocity) / 100.0f * static_cast<float>(voice.velocity - 64) *
                               0.015625f);
        if (f.breath != 0)
            cutoff *= fastpow2(static_cast<float>(f.breath) / 100.0f * static_cast<float>(ch.breath) / 127.0f);
        cutoff *= lfoFactor;
        const float highest = loaded.OutputRate() * 0.5f - 1.0f;
        if (cutoff >= highest) cutoff = highest;
        const float q = static_cast<float>(f.resonance) / 10.0f + 1.0f;
        const float gain = static_cast<float>(std::pow(10.0, f.gain / 100.0));
        voice.filter[0].Set(cutoff, q, gain);
        voice.filter[1].Set(cutoff, q, gain);
        // Resets the count that keeps the LFO from setting the filter again within 32 frames.
        voice.filterCounter = 0;
    }

    // Streamed zones longer than kResident read frames from kResident onward from the file,
    // byte-swapped when zone.swap is set and 0 past the file's end. Other frames past the resident
    // part read 0.
    SInt32 Sample(const VoiceRecord& voice, UInt64 frame, int c) const {
        const UInt64 stride = UInt64(voice.bytes) * voice.channels;
        if (loaded.Streaming()) {
            const TZone& zone = loaded.Zone(voice.slot, voice.zone);
            if (frame >= kResident && zone.totalFrames > kResident) {
                const std::vector<char>& file = FileBytes(zone.file);
                const UInt64 at = zone.dataOffset + frame * stride + UInt64(c) * voice.bytes;
                if (at + voice.bytes > file.size()) return 0;
                char word[4] = {0, 0, 0, 0};  // the sample's bytes at the top, little-endian
                for (UInt32 i = 0; i < voice.bytes; ++i)
                    word[4 - voice.bytes + i] = file[at + (zone.swap ? voice.bytes - 1 - i : i)];
                return ReadWord(word, voice.bytes);
            }
            if (frame >= voice.resident) return 0;
        }
        return ReadWord(voice.data + frame * stride + (c + 1) * voice.bytes, voice.bytes);
    }

    // ---- One block ----
    void Render(SInt32 (*out)[2][32], int n) {
        // All 32 frames of every pair are cleared, so frames past n read 0.
        std::memset(out, 0, sizeof(SInt32) * kOutputPairs * 2 * kBlockFrames);
        Drain();
        SInt64 mix[kOutputPairs][2][kBlockFrames] = {};
        const int h = loaded.Headroom();
        // Headroom is clamped to 0..27 and then 4 is added: headroom 2 shifts each sample right by
        // 6 before its gain.
        const int shift = (h < 0 ? 0 : h > 27 ? 27 : h) + 4;
        for (int v = 0; v < Limit(); ++v) RenderVoice(v, n, shift, mix);
        for (int p = 0; p < kOutputPairs; ++p)
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < n; ++i) out[p][side][i] = SaturateToInt32(mix[p][side][i]);
    }

    // The envelope gain of this block; 0 when the voice produces nothing
    // (freed, or its level index is still 0).
    int Envelope(int v, int n) {
        VoiceRecord& voice = voices[v];
        // The envelope steps when the voice's own time sits on a multiple of 32 or the slice
        // crosses one. At 20 frames a 16-frame slice steps; at 0 any slice does.
        const UInt32 into = voice.frames % 32;
        const bool step = into == 0 || into + UInt32(n) > 32;
        voice.frames += UInt32(n);
        const BufferEnvelope& env = loaded.Zone(voice.slot, voice.zone).envelope;
        const UInt16* curve = EnvelopeCurve(loaded.NewCurves(voice.slot));
        // Without an envelope the voice plays at curve[4096], with envLevel held at 1, until the
        // sample's end zeroes envLevel.
        if ((env.on & 0xFF) == 0) {
            if (voice.released && voice.envLevel == 0) {
                Free(v);
                return 0;
            }
            voice.envLevel = 1;
            return curve[4096];
        }
        if (step) {
            if (!voice.released) {
                // Stages 0 to 2 advance while their counter has reached their length, each time
                // loading the next stage's level, so length-0 stages pass in the same step; stage
                // 3 then holds.
                while (voice.envStage <= 2 && voice.envCounter >= env.length[voice.envStage]) {
                    ++voice.envStage;
                    voice.envCounter = 0;
                    voice.envLevel = env.level[voice.envStage] * 65536;
                }
            } else {
                voice.envStage = 4;
            }
            ++voice.envCounter;
            SInt64 level = voice.envLevel;
            if (voice.envStage <= 2) level += env.increment[voice.envStage];
            // Release (stage 4) drops to 0 at once when its increment is 0; a caught voice (stage
            // 5) moves by stage 2's increment.
            if (voice.envStage == 4) level = env.increment[4] == 0 ? 0 : level + env.increment[4];
            if (voice.envStage == 5) level += env.increment[2];
            voice.envLevel = level < 0 ? 0 : level > 0x7FFFFFFF ? 0x7FFFFFFF : SInt32(level);
        }
        if (voice.released && voice.envLevel == 0) {
            Free(v);
            return 0;
        }
        // An index of 0 gives gain 0, so the voice stays allocated but silent.
        const int index = voice.envLevel / 65536;
        return index == 0 ? 0 : curve[index > 4096 ? 4096 : index];
    }

    // Advances the LFO by this block: the pitch factor (8.8) and the
    // amplitude gain, with the filter set again on the way.
    void Lfo(int v, int n, UInt32* pitchFactor, int* lfoGain) {
        VoiceRecord& voice = voices[v];
        voice.lfoValue += voice.lfoStep;
        const LFOPacket& lfo = loaded.Lfo(voice.slot);
        *pitchFactor = 256;
        *lfoGain = 4096;
        if (!lfo.on) return;
        const UInt64 counter = voice.lfoCounter;
        // knot is the first multiple of 32 at or after lfoCounter. When the slice reaches one, the
        // value heads for the sine at knot + 32 frames: from a knot, over 32 frames scaled to n;
        // from mid-cell, such as counter 20, over 44 frames. Otherwise it keeps its rate.
        const UInt64 knot = (counter + 31) / 32 * 32;
        if (knot < counter + n) {
            const float t = float(knot + 32) / loaded.OutputRate();
            // Period in seconds, so rate 10 gives 1 second. The phase is wrapped to 16 bits after
            // the conversion saturates.
            const float period = (100.0f / float(lfo.rate)) / 10.0f;
            const SInt64 index = SaturateToInt<SInt64>(t / period * 65536.0f) & 65535;
            if (knot == counter) {
                voice.lfoStep = (curves::Formulas().sine[index] - voice.lfoValue) * float(n) * 0.03125f;
                voice.lfoRate = (curves::Formulas().sine[index] - voice.lfoValue) * 0.03125f;
            } else {
                voice.lfoRate = (curves::Formulas().sine[index] - voice.lfoValue) / float(knot + 32 - counter);
                voice.lfoStep = voice.lfoRate * float(n);
            }
        } else {
            voice.lfoStep = voice.lfoRate * float(n);
        }
        voice.lfoCounter += UInt32(n);
        const UInt8 wheel = channels[voice.channel].mod;
        // The pitch factor is 8.8, so 256 leaves the step unchanged.
        if (lfo.pitchDepth != 0)
            *pitchFactor = RoundSaturate<UInt32>(
                fastpow2(Depth(lfo.pitchDepth, lfo.modWheelShare, wheel) * voice.lfoValue / 100.0f) * 256.0f);
        // The filter follows the LFO only once 32 frames have passed since SetFilter last ran,
        // with the factor kept at 0 or above.
        if (voice.filterCounter > 31 && loaded.Filter(voice.slot).on && lfo.filterDepth != 0) {
            const float factor = 1.0f + Depth(lfo.filterDepth, lfo.modWheelShare, wheel) * voice.lfoValue / 100.0f;
            SetFilter(v, factor < 0.0f ? 0.0f : factor);
        }
        if (lfo.ampDepth != 0) {
            // w is the span the LFO can take from full gain: ampDepth 100 gives 2048 of the
            // curve's 4096.
            const float w = float(lfo.ampDepth < 0 ? -SInt64(lfo.ampDepth) : SInt64(lfo.ampDepth)) * 20.48f;
            float x = 4096.0f - w + Depth(lfo.ampDepth, lfo.modWheelShare, wheel) * voice.lfoValue / 100.0f * w;
            x = x < 0.0f ? 0.0f : x > 4096.0f ? 4096.0f : x;
            *lfoGain = EnvelopeCurve(loaded.NewCurves(voice.slot))[int(x)];
        }
    }

    void RenderVoice(int v, int n, int shift, SInt64 (&mix)[kOutputPairs][2][kBlockFrames]) {
        VoiceRecord& voice = voices[v];
        if (voice.channel == kFree) return;
        const int pair = voice.output;
        voice.filterCounter += n;
        if (voice.ended) {  // a one-shot sample ran out in the last block
            Free(v);
            return;
        }
        const int envGain = Envelope(v, n);
        // Envelope may have freed the voice, or its level index may be 0; either way the voice
        // adds nothing.
        if (envGain == 0) return;
        UInt32 pitchFactor;
        int lfoGain;
        Lfo(v, n, &pitchFactor, &lfoGain);

        // The gains ramp from where they are to the block's target.
        UInt32 g[2][kBlockFrames];
        for (int side = 0; side < 2; ++side) {
            const UInt32 from = voice.rampGain[side];
            // The target is the side's gain times the envelope and LFO gains, used after a 20-bit
            // shift. The ramp runs linearly from the last block's target, and a one-frame slice
            // takes the target at once.
            const UInt32 to = UInt32(voice.gain[side]) * UInt32(envGain) * UInt32(lfoGain);
            for (int i = 0; i < n; ++i) {
                if (n == 1)
                    g[side][i] = to >> 20;
                else if (to >= from)
                    g[side][i] = (from + i * ((to - from) / (n - 1))) >> 20;
                else
                    g[side][i] = (from - i * ((from - to) / (n - 1))) >> 20;
            }
            voice.rampGain[side] = to;
        }

        // Fetch and interpolate, frame by frame.
        SInt32 samples[2][kBlockFrames];
        const bool wide = voice.Wide();
        // increment applies the LFO's 8.8 pitch factor to step, capped at 32 bits.
        const UInt64 widened = (UInt64(pitchFactor) * voice.step) >> 8;
        const UInt64 increment = widened > 0xFFFFFFFFu ? 0xFFFFFFFFu : widened;
        int produced = 0;
        UInt64 partner = 0;
        for (int i = 0; i < n; ++i) {
            const UInt64 f = voice.pos >> 12;
            const UInt32 frac = UInt32(voice.pos & 4095);
            // The interpolation partner is the next frame, the loop start past loopEnd, or the
            // last frame again for a one-shot at its end.
            if (voice.looping)
                partner = f >= voice.loopEnd ? voice.loopStart : f + 1;
            else
                partner = f >= voice.lastFrame ? voice.lastFrame : f + 1;
            for (int c = 0; c < (voice.stereo ? 2 : 1); ++c) {
                const SInt64 s0 = Sample(voice, f, c), s1 = Sample(voice, partner, c);
                // Linear interpolation with a 12-bit fraction: s0 + (s1 - s0) * frac / 4096,
                // computed as ((s0 << 8) + ((s1 - s0) >> 4) * frac) >> 8.
                samples[c][i] = SInt32(((s0 << 8) + ((s1 - s0) >> 4) * SInt64(frac)) >> 8);
            }
            produced = i + 1;
            const UInt64 before = voice.pos;
            // Positions that are not wide wrap at 32 bits, and a wrap counts as running off the
            // end below.
            voice.pos = wide ? voice.pos + increment : UInt64(UInt32(voice.pos + increment));
            if (voice.looping) {
                while ((voice.pos >> 12) > voice.loopEnd) voice.pos -= (voice.loopEnd - voice.loopStart + 1) * 4096;
            } else if (voice.pos > voice.lastFrame * 4096 || voice.pos < before) {
                // The sample's end stops the block here. Frames past produced add nothing, and the
                // voice is freed at the start of the next block.
                voice.released = true;
                voice.envLevel = 0;
                voice.ended = true;
                break;
            }
        }

        if (loaded.Filter(voice.slot).on) {
            voice.filter[0].Run(samples[0], produced);
            // Mono voices use only filter 0, and channel 0 feeds both sides.
            if (voice.stereo) voice.filter[1].Run(samples[1], produced);
        }
        SInt64 last[2] = {0, 0};
        for (int i = 0; i < produced; ++i) {
            last[0] = SInt64(samples[0][i] >> shift) * g[0][i];
            last[1] = SInt64(samples[voice.stereo ? 1 : 0][i] >> shift) * g[1][i];
            mix[pair][0][i] += last[0];
            mix[pair][1][i] += last[1];
        }
        // lastOut is the voice's contribution in the last frame, or 0 if it ended inside the
        // block; ChooseVoice steals by it.
        voice.lastOut[0] = produced == n ? SaturateToInt32(last[0]) : 0;
        voice.lastOut[1] = produced == n ? SaturateToInt32(last[1]) : 0;
    }
};

// The engine passed in is read through Loaded for the renderer's whole life.
ReferenceRenderer::ReferenceRenderer(CDRE& loaded) : mState(std::make_unique<State>(loaded)) {}

ReferenceRenderer::~ReferenceRenderer() = default;

void ReferenceRenderer::Queue(DorvuMIDIPacket packet) { mState->Queue(packet); }

void ReferenceRenderer::Render(SInt32 (*out)[2][32], int n) { mState->Render(out, n); }

// Wide voices report their position in pos64 and 0 in pos; the others report the reverse.
ReferenceRenderer::VoiceState ReferenceRenderer::Voice(int v) const {
    const auto& voice = mState->voices[v];
    const bool wide = voice.Wide();
    return VoiceState{voice.channel,
                      wide ? 0u : static_cast<UInt32>(voice.pos),
                      wide ? voice.pos : 0u,
                      voice.envLevel,
                      {voice.lastOut[0], voice.lastOut[1]},
                      voice.lfoValue};
}

}  // namespace enginetest
