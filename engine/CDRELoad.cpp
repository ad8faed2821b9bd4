// The loading interface: a slot's zones sized by what it loads, their
// samples, the note map and the slot records, each with the clamps of the
// table it writes. Callers hold the render gate closed (StRenderGate).
#include <algorithm>
#include <memory>

#include "engine/CDRE.h"

namespace {

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

void CDRE::InstallZones(int slot, int count, bool keep) {
    if (slot < 0 || slot >= kSlots) return;
    count = Clamp(count, 0, kMaxInstRows);
    if (!keep) {
        // The slot's voices play its old zones' data: they stop with them.
        for (int v = 0; v < kVoices; ++v)
            if (voiceChannel[v] != kFreeVoice && voiceSlot[v] == slot) FreeVoice(v);
        ReleaseSlot(slot);
        slotLoad[slot] = ++loadCounter;
    }
    if (count > zoneCapacity[slot]) {
        // New room; kept zones move over with their samples. The old room is
        // freed only once the new one is there.
        auto zones = std::make_unique<TZone[]>(static_cast<std::size_t>(count));
        auto samples = std::make_unique<TSampleRef[]>(static_cast<std::size_t>(count));
        const int kept = keep ? zoneCapacity[slot] : 0;
        for (int z = 0; z < kept; ++z) {
            zones[z] = slotZones[slot][z];
            samples[z] = std::move(slotSamples[slot][z]);
        }
        delete[] slotZones[slot];
        delete[] slotSamples[slot];
        slotZones[slot] = zones.release();
        slotSamples[slot] = samples.release();
        zoneCapacity[slot] = static_cast<UInt16>(count);
    } else if (!keep) {
        std::fill(slotZones[slot], slotZones[slot] + zoneCapacity[slot], TZone{});
    }
    zoneCount[slot] = static_cast<UInt16>(count);
}

void CDRE::ReleaseSlot(int slot) {
    for (int z = 0; z < zoneCapacity[slot]; ++z) {
        slotSamples[slot][z].Reset();
        TZone& zone = slotZones[slot][z];
        zone.sample.data = nullptr;
        zone.sample.frames = 0;
        zone.totalFrames = 0;
    }
}

void CDRE::ClearZoneData() {
    // Only slots that were given zones hold anything; the records stay, the
    // samples go, and whoever loaded a slot sees that it was emptied.
    for (int s = 0; s < kSlots; ++s) {
        if (zoneCapacity[s] == 0) continue;
        ReleaseSlot(s);
        slotLoad[s] = ++loadCounter;
    }
}

void CDRE::SetZoneSample(int slot, int zone, const TSampleRef& sample, const FSSpec& file) {
    const TSampleFacts& facts = sample.Facts();
    TZone& z = Zone(slot, zone);
    slotSamples[slot][zone] = sample;
    z.sample.bytesPerSample = facts.bytesPerSample;
    z.sample.frames = facts.frames;
    z.sample.loopStart = facts.loopStart;
    z.sample.loopEnd = facts.loopEnd;
    z.sample.sampleRate = facts.rate;
    z.sample.channels = facts.channels;
    z.sample.rootKey = facts.rootKey;
    z.sample.data = sample.Data();
    z.totalFrames = facts.totalFrames;
    z.dataOffset = facts.dataOffset;
    z.swap = facts.bigEndian;
    z.file = file;
}

void CDRE::PointZoneAtData(int slot, int zone) { Zone(slot, zone).sample.data = slotSamples[slot][zone].Data(); }

void CDRE::SetZoneSound(int slot, int zone, const TZoneSound& sound) {
    TZone& z = Zone(slot, zone);
    z.sample.rootKey = sound.rootKey;
    z.sample.pan = sound.pan;
    z.sample.group = sound.group;
    z.sample.level = sound.level;
    z.sample.loopStart = sound.loopStart;
    z.sample.loopEnd = sound.loopEnd;
    z.envelope = sound.envelope;
}

void CDRE::SetZoneRange(int slot, int zone, int loKey, int hiKey, int loVel, int hiVel) {
    TZone& z = Zone(slot, zone);
    z.loKey = ClampKey(loKey);
    z.hiKey = ClampKey(hiKey);
    z.loVel = ClampKey(loVel);
    z.hiVel = ClampKey(hiVel);
}

void CDRE::MapZone(int channel, int slot, int zone) {
    if (channel < 0 || channel >= kMidiChannels) return;
    const TZone& z = Zone(slot, zone);
    // Key 0 is never entered.
    for (int k = std::max<int>(1, z.loKey); k <= z.hiKey; ++k) {
        for (int v = std::max<int>(0, z.loVel); v <= z.hiVel; ++v) {
            SInt8& layers = noteLayers[channel][k][v];
            if (layers >= kMaxLayers) continue;  // a fifth layer is dropped
            noteSlot[channel][k][v][layers] = static_cast<UInt8>(slot);
            noteZone[channel][k][v][layers] = static_cast<UInt16>(zone);
            ++layers;
        }
    }
}

void CDRE::SetSlotSound(int slot, const TSlotSound& sound) {
    slotTrack[slot] = sound.track;
    slotTuning[slot] = TSlotTuning{sound.tuning.bendRange, sound.tuning.instTuning};
    for (int z = 0; z < zoneCount[slot] && z < kMaxInstRows; ++z) Zone(slot, z).tuning = sound.tuning.sampleTuning[z];
    slotFilter[slot] = sound.filter;
    slotLFO[slot] = sound.lfo;
    slotVelAmpMod[slot] = sound.velocityAmpMod;
    slotBalanceMod[slot] = sound.balanceAmpMod;
    slotNewCurves[slot] = sound.newCurves;
}

void CDRE::SetBankSlot(int slot, const TBankSlot& row) {
    // An output outside the four pairs would write outside the render buffer.
    slotOutput[slot] = static_cast<UInt8>(row.output >= 0 && row.output < kOutputPairs ? row.output : 0);
    slotLevel[slot] = row.level;
    slotPan[slot] = row.pan;
    slotPatch[slot] = row.patch;
    slotBank[slot] = row.bank;
}

void CDRE::SetSlots(int count, bool bank) {
    slotCount = static_cast<UInt16>(Clamp(count, 0, kSlots));
    bankMode = bank ? 1 : 0;
}
