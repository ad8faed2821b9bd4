// The MIDI ring, ProcessPacket's filter, the drain at the start of each block,
// the channel controllers, and program and bank changes.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/CDRE.h"
#include "engine/LayerMap.h"
#include "platform/carbon/TextUtils.h"

namespace {

// A ring slot is read and written as one 8-byte word: no writer ever leaves
// a half-written packet for the reader, and two writers never mix their bytes.
using SlotRef = std::atomic_ref<DorvuMIDIPacket>;
static_assert(SlotRef::is_always_lock_free, "ring slots must be lock-free words");

constexpr DorvuMIDIPacket kFreeSlot{0, 0, 0, 0, 0};

bool DataByte(UInt8 b) {
    return b < 0x80;
}

// Whether ProcessPacket keeps a message; it may rewrite it as the engine expects.
bool KeepMessage(DorvuMIDIPacket& p, bool bankLoaded) {
    const UInt8 status = p.status;
    if (status < 0x80) return false;  // not a status byte
    switch (status & 0xF0) {
        case 0x80:
        case 0x90:
            if (!DataByte(p.data1) || !DataByte(p.data2)) return false;
            if ((status & 0xF0) == 0x90 && p.data2 == 0) p.status = static_cast<UInt8>(0x80 | (status & 0x0F));
            return true;
        case 0xA0:
        case 0xD0:
            return false;
        case 0xB0:
            if (!DataByte(p.data1) || !DataByte(p.data2)) return false;
            if (p.data1 == 107) p.data1 = 7;
            if (p.data1 == 110) p.data1 = 10;
            switch (p.data1) {
                case 1: case 2: case 7: case 10: case 11: case 64: case 120: case 121: case 123:
                    return true;
                case 0:
                    return bankLoaded;
                default:
                    return false;
            }
        case 0xC0:
            return DataByte(p.data1) && bankLoaded;
        case 0xE0:
            return DataByte(p.data1) && DataByte(p.data2);
        default:
            return status == 0xFA || status == 0xFB || status == 0xFC;
    }
}

}  // namespace

void CDRE::InitMidiBuffer() {
    StGateHold hold(renderGate);
    for (DorvuMIDIPacket& slot : midiRing) SlotRef(slot).store(kFreeSlot, std::memory_order_relaxed);
    ringWrite.store(-1, std::memory_order_release);
    ringRead = 0;
}

void CDRE::ProcessPacket(DorvuMIDIPacket* packet) noexcept {
    if (!KeepMessage(*packet, bankMode.load(std::memory_order_relaxed) != 0)) return;
    if ((packet->status & 0xF0) == 0x90 && noteMemory.load(std::memory_order_relaxed))
        lastNoteKey.store(packet->data1, std::memory_order_relaxed);

    // Advance the write index first; each writer gets a slot of its own.
    SInt16 index = ringWrite.load(std::memory_order_relaxed);
    SInt16 next;
    do {
        next = static_cast<SInt16>(index + 1 >= kRingSlots || index < -1 ? 0 : index + 1);
    } while (!ringWrite.compare_exchange_weak(index, next, std::memory_order_acq_rel,
                                              std::memory_order_relaxed));

    SlotRef slot(midiRing[next]);
    if (ready.load(std::memory_order_acquire)) {
        // Ready: an unread message is never overwritten.
        DorvuMIDIPacket seen = slot.load(std::memory_order_acquire);
        if (seen.status != 0 || !slot.compare_exchange_strong(seen, *packet, std::memory_order_release,
                                                              std::memory_order_relaxed)) {
            ready.store(0, std::memory_order_release);
            midiOverflowError.store(1, std::memory_order_release);
        }
        return;
    }
    slot.store(*packet, std::memory_order_release);
}

void CDRE::TakeMidi() noexcept {
    ++blockCounter;
    pendingGains = pendingSteps = pendingFilters = 0;
    channelPendingGains = channelPendingSteps = channelPendingFilters = 0;
    // At most one lap: writers that keep pace cannot hold the render here.
    for (int taken = 0; taken < kRingSlots; ++taken) {
        const UInt32 index = ringRead & (kRingSlots - 1);
        SlotRef slot(midiRing[index]);
        const DorvuMIDIPacket packet = slot.load(std::memory_order_acquire);
        if (packet.status == 0) break;
        ApplyMessage(packet);
        slot.store(kFreeSlot, std::memory_order_release);
        ringRead = (index + 1) & (kRingSlots - 1);
    }
    ComputePendingVoiceSettings(EffectiveVoiceLimit());
}

void CDRE::ComputePendingVoiceSettings(int limit) {
    if (!(pendingGains | pendingSteps | pendingFilters | channelPendingGains | channelPendingSteps |
          channelPendingFilters))
        return;
    for (int v = 0; v < limit; ++v) {
        if (voiceChannel[v] == kFreeVoice) continue;
        const UInt64 voice = UInt64(1) << v;
        const UInt16 channel = static_cast<UInt16>(1u << (voiceChannel[v] & 0x0F));
        if ((pendingGains & voice) || (channelPendingGains & channel)) SetVoiceGains(v);
        if ((pendingSteps & voice) || (channelPendingSteps & channel)) SetVoiceStep(v);
        if ((pendingFilters & voice) || (channelPendingFilters & channel))
            SetFilterParams(static_cast<short>(v), 1.0f);
    }
}

void CDRE::ApplyMessage(const DorvuMIDIPacket& p) {
    const int channel = p.status & 0x0F;
    switch (p.status & 0xF0) {
        case 0x80:
            NoteOff(channel, p.data1);
            return;
        case 0x90: {
            const int layers = noteLayers[channel][p.data1][p.data2];
            for (int i = 0; i < layers && i < kMaxLayers; ++i) StartVoice(channel, p.data1, p.data2, i);
            return;
        }
        case 0xB0:
            HandleController(channel, p.data1, p.data2);
            return;
        case 0xC0:
            ChangePatch(channel, p.data1);
            return;
        case 0xE0: {
            channelBend[channel] = static_cast<UInt16>(p.data2 * 128 + p.data1);
            channelPendingSteps |= static_cast<UInt16>(1u << channel);
            return;
        }
        default:
            break;
    }
    if (p.status == 0xFA || p.status == 0xFB) {
        if (recordWaitForStart && recordArmed && !recordRunning) recordRunning = 1;
    } else if (p.status == 0xFC) {
        if (recordWaitForStart && recordArmed && recordRunning) {
            recordRunning = 0;
            recordFlush = 1;
        }
    }
}

void CDRE::NoteOff(int channel, int key) {
    // The voices of this channel and key, sixteen compared at a time.
    const __m128i wantChannel = _mm_set1_epi8(static_cast<char>(channel));
    const __m128i wantKey = _mm_set1_epi8(static_cast<char>(key));
    UInt64 match = 0;
    for (int v = 0; v < kVoices; v += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(voiceChannel + v));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(voiceKey + v));
        const UInt32 bits = static_cast<UInt32>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(c, wantChannel), _mm_cmpeq_epi8(k, wantKey))));
        match |= UInt64(bits) << v;
    }
    const int limit = EffectiveVoiceLimit();
    if (limit < kVoices) match &= (UInt64(1) << limit) - 1;
    while (match) {
        ReleaseVoice(__builtin_ctzll(match));
        match &= match - 1;
    }
}

// A note off of a voice's own key: the release, or the pedal's hold. A note
// released in the block it started releases from its sustain level.
void CDRE::ReleaseVoice(int v) {
    if (voiceStartBlock[v] == blockCounter)
        envLevel[v] = Zone(voiceSlot[v], voiceZone[v]).envelope.level[3] * 65536;
    if (channelSustain[voiceChannel[v] & 0x0F])
        voiceHeld[v] = 1;
    else
        voiceReleased[v] = 1;
}

// A voice in its release that the pedal may catch; a one-shot voice whose
// sample has ended stays ended.
bool CDRE::CatchVoice(int v) const {
    return voiceReleased[v] && !voiceEnded[v];
}

void CDRE::HandleController(int channel, int controller, int value) {
    const int limit = EffectiveVoiceLimit();
    const UInt16 bit = static_cast<UInt16>(1u << channel);
    auto forChannel = [&](auto&& action) {
        for (int v = 0; v < limit; ++v)
            if (voiceChannel[v] == channel) action(v);
    };
    switch (controller) {
        case 0:
            ChangeBank(channel, value);
            break;
        case 1:
            channelMod[channel] = static_cast<UInt8>(value);
            break;
        case 2:
            channelBreath[channel] = static_cast<UInt8>(value);
            channelPendingFilters |= bit;
            break;
        case 7:
            channelVolumeSet[channel] = 1;
            channelVolume[channel] = static_cast<UInt8>(value);
            channelPendingGains |= bit;
            break;
        case 10:
            channelPanSet[channel] = 1;
            channelPan[channel] = static_cast<UInt8>(value);
            channelPendingGains |= bit;
            break;
        case 11:
            channelExpression[channel] = static_cast<UInt8>(value);
            channelPendingGains |= bit;
            break;
        case 64:
            if (value == 0) {
                channelSustain[channel] = 0;
                forChannel([&](int v) {
                    if (voiceHeld[v]) voiceReleased[v] = 1;
                });
            } else {
                channelSustain[channel] = 1;
                forChannel([&](int v) {
                    if (!CatchVoice(v)) return;
                    voiceReleased[v] = 0;
                    envStage[v] = 5;
                    envCounter[v] = 0;
                    voiceHeld[v] = 1;
                });
            }
            break;
        case 120:
            forChannel([&](int v) { FreeVoice(v); });
            break;
        case 121:
            ResetChannel(channel);
            channelPendingGains |= bit;
            channelPendingSteps |= bit;
            channelPendingFilters |= bit;
            break;
        case 123:
            forChannel([&](int v) { ReleaseVoice(v); });
            break;
        default:
            break;
    }
}

void CDRE::ChangeBank(int channel, int value) noexcept {
    channelBank[channel & 0x0F] = static_cast<UInt8>(value + 1);
}

namespace {

// Calls visit(key, velocity, zone) for every key and velocity that a slot's
// zones cover, in zone order. Key 0 is never entered, nor velocities outside
// the table.
template <typename Visit>
void ForEachZoneCell(const CDRE& e, int slot, Visit visit) {
    const int zones = e.slotZones[slot] ? e.zoneCount[slot] : 0;
    for (int z = 0; z < zones; ++z) {
        const TZone& zone = e.slotZones[slot][z];
        const int loKey = zone.loKey < 1 ? 1 : zone.loKey;
        const int loVel = zone.loVel < 0 ? 0 : zone.loVel;
        for (int k = loKey; k <= zone.hiKey; ++k)
            for (int vel = loVel; vel <= zone.hiVel; ++vel) visit(k, vel, z);
    }
}

// Writes one byte of every page back unchanged, so that the pages are backed.
void TouchPages(void* table, std::size_t size) {
    volatile unsigned char* bytes = static_cast<unsigned char*>(table);
    for (std::size_t at = 0; at < size; at += 4096) bytes[at] = bytes[at];
}

}  // namespace

void CDRE::BuildLayerMap(int slot, TSlotLayerMap& map) const {
    // Each key's zones, in zone order: those whose velocities are not empty.
    const int zones = slotZones[slot] ? zoneCount[slot] : 0;
    int first[kKeys + 1] = {};  // key k's zones are keyZones[first[k] .. first[k + 1])
    auto keysOf = [&](const TZone& zone, int& lo, int& hi) {
        lo = std::max<int>(1, zone.loKey);
        hi = std::max<int>(0, zone.loVel) <= zone.hiVel ? zone.hiKey : 0;
    };
    for (int z = 0; z < zones; ++z) {
        int lo, hi;
        keysOf(slotZones[slot][z], lo, hi);
        for (int k = lo; k <= hi; ++k) ++first[k + 1];
    }
    for (int k = 0; k < kKeys; ++k) first[k + 1] += first[k];
    std::vector<UInt16> keyZones(static_cast<std::size_t>(first[kKeys]));
    int filled[kKeys];
    std::copy(first, first + kKeys, filled);
    for (int z = 0; z < zones; ++z) {
        int lo, hi;
        keysOf(slotZones[slot][z], lo, hi);
        for (int k = lo; k <= hi; ++k) keyZones[static_cast<std::size_t>(filled[k]++)] = static_cast<UInt16>(z);
    }

    // Key by key, the velocities where a zone's range starts or ends cut the
    // keyboard's column into pieces whose cells have the same layers: the
    // first kMaxLayers zones, in zone order, that cover them. Neighbouring
    // pieces with the same layers make one run; empty pieces make none.
    std::vector<TLayerRun> runs;
    std::vector<int> cuts;
    for (int k = 1; k < kKeys; ++k) {
        const UInt16* here = keyZones.data() + first[k];
        const int count = first[k + 1] - first[k];
        if (count == 0) continue;
        cuts.clear();
        for (int i = 0; i < count; ++i) {
            const TZone& zone = slotZones[slot][here[i]];
            cuts.push_back(std::max<int>(0, zone.loVel));
            cuts.push_back(zone.hiVel + 1);
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        TLayerRun open{};
        for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
            const int velocity = cuts[c];
            TLayerRun piece{};
            for (int i = 0; i < count && piece.layers < kMaxLayers; ++i) {
                const TZone& zone = slotZones[slot][here[i]];
                if (zone.loVel <= velocity && velocity <= zone.hiVel) piece.zone[piece.layers++] = here[i];
            }
            const bool same = open.layers == piece.layers && std::equal(piece.zone, piece.zone + kMaxLayers, open.zone);
            if (same && open.layers > 0) {
                open.lastVelocity = static_cast<UInt8>(cuts[c + 1] - 1);
                continue;
            }
            if (open.layers > 0) runs.push_back(open);
            open = piece;
            open.key = static_cast<UInt8>(k);
            open.firstVelocity = static_cast<UInt8>(velocity);
            open.lastVelocity = static_cast<UInt8>(cuts[c + 1] - 1);
        }
        if (open.layers > 0) runs.push_back(open);
    }
    map.runs = std::make_unique<TLayerRun[]>(runs.size());
    std::copy(runs.begin(), runs.end(), map.runs.get());
    map.count = static_cast<int>(runs.size());
}

void CDRE::PrepareLayerMaps() {
    if (!bankMode) return;
    for (int s = 0; s < slotCount; ++s) {
        if (!slotLayerMap[s]) slotLayerMap[s] = new TSlotLayerMap;
        BuildLayerMap(s, *slotLayerMap[s]);
    }
    // The engine's pages are backed when first written; a channel's first
    // program change would otherwise take that cost (tens of page faults)
    // inside the render call.
    TouchPages(noteSlot, sizeof noteSlot);
    TouchPages(noteZone, sizeof noteZone);
}

void CDRE::ChangePatch(int channel, int program) noexcept {
    if (program < 0 || program > 127) return;
    channel &= 0x0F;
    std::memset(noteLayers[channel], 0, sizeof noteLayers[channel]);
    int slot = -1;
    for (int s = 0; s < slotCount; ++s) {
        if (slotBank[s] == channelBank[channel] && slotPatch[s] == program + 1) {
            slot = s;
            break;
        }
    }
    if (slot < 0) return;
    const TSlotLayerMap* map = slotLayerMap[slot];
    if (!map) {
        // Tables written without the gate scope: the zones are entered here (slow).
        ForEachZoneCell(*this, slot, [&](int k, int vel, int z) {
            SInt8& count = noteLayers[channel][k][vel];
            if (count >= kMaxLayers) return;
            noteSlot[channel][k][vel][count] = static_cast<UInt8>(slot);
            noteZone[channel][k][vel][count++] = static_cast<UInt16>(z);
        });
        return;
    }
    // The prepared runs; layers beyond a cell's count are never read.
    std::memset(noteSlot[channel], slot, sizeof noteSlot[channel]);
    static_assert(sizeof(TLayerRun::zone) == sizeof(UInt64), "a cell's zones are one word");
    for (int r = 0; r < map->count; ++r) {
        const TLayerRun& run = map->runs[r];
        const int cells = run.lastVelocity - run.firstVelocity + 1;
        std::memset(&noteLayers[channel][run.key][run.firstVelocity], run.layers, std::size_t(cells));
        UInt64 zones;
        std::memcpy(&zones, run.zone, sizeof zones);
        UInt16(*cell)[kMaxLayers] = &noteZone[channel][run.key][run.firstVelocity];
        for (int v = 0; v < cells; ++v) std::memcpy(cell[v], &zones, sizeof zones);
    }
}

void CDRE::PlayScale(short channel, int velocity) {
    static const UInt8 keys[8] = {60, 62, 64, 65, 67, 69, 71, 72};
    const UInt8 ch = static_cast<UInt8>((channel - 1) & 0x0F);
    const UInt8 vel = static_cast<UInt8>(velocity);
    auto send = [this](UInt8 status, UInt8 key, UInt8 v) {
        DorvuMIDIPacket p{status, key, v, 0, 0};
        ProcessPacket(&p);
    };
    auto wait20Ticks = [] {
        const UInt32 start = TickCount();
        while (TickCount() - start < 20) std::this_thread::yield();
    };
    noteMemory = 0;
    send(static_cast<UInt8>(0x90 | ch), keys[0], vel);
    for (int i = 1; i < 8; ++i) {
        wait20Ticks();
        send(static_cast<UInt8>(0x80 | ch), keys[i - 1], vel);
        send(static_cast<UInt8>(0x90 | ch), keys[i], vel);
    }
    wait20Ticks();
    send(static_cast<UInt8>(0x80 | ch), keys[7], vel);
    noteMemory = 1;
}
