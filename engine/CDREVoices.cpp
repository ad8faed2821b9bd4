// Voice choice and start, pan and gains, pitch and step, filter settings.
#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "engine/CDRE.h"
#include "engine/CpuFeatures.h"
#include "engine/RenderControl.h"
#include "engine/SaturatingMath.h"
#include "engine/VoiceChoice.h"
#include "foundation/utilities/NumericUtils.h"


int CDRE::ChooseVoice() const {
    // The first free voice; else the quietest released voice, else the
    // quietest voice held by the pedal, else the quietest voice; the lowest
    // index among equals.
    const int limit = EffectiveVoiceLimit();
    // Each pass compares sixteen channel bytes with kFreeVoice and places the 16-bit match mask at
    // bit v, so bit i of free ends up set exactly when voiceChannel[i] holds kFreeVoice.
    const __m128i freeChannel = _mm_set1_epi8(static_cast<char>(kFreeVoice));
    UInt64 free = 0;
    for (int v = 0; v < kVoices; v += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(voiceChannel + v));
        free |= UInt64(static_cast<UInt32>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, freeChannel)))) << v;
    }
    // Voices at or above the limit are dropped, e.g. limit 24 keeps bits 0..23; the mask is built
    // only below kVoices, where the shift stays inside 64 bits.
    if (limit < kVoices) free &= (UInt64(1) << limit) - 1;
    // The lowest set bit is the lowest free index, e.g. free = 0b1100 gives voice 2.
    if (free) return __builtin_ctzll(free);
    return QuietestVoice(*this, limit, ActiveKernelSet());
}

// The per-note tables give the slot and zone; a slot without zones or a zone index past its count
// starts nothing.
void CDRE::StartVoice(int channel, int key, int velocity, int layer) {
    const int s = noteSlot[channel][key][velocity][layer];
    const int z = noteZone[channel][key][velocity][layer];
    if (!slotZones[s] || z >= zoneCount[s]) return;
    const TZone& zone = slotZones[s][z];
    const ZoneSampleInfo& info = zone.sample;
    const bool streaming = streamFromDisk.load(std::memory_order_relaxed) != 0;
    // Streaming voices run to the end of the whole sample, the others only over the frames held in
    // memory.
    const UInt32 frames = streaming ? zone.totalFrames : info.frames;
    // A zone without data (never loaded, or unloaded) starts no voice.
    if (!info.data || info.frames == 0 || frames == 0 || info.bytesPerSample < 1 ||
        info.bytesPerSample > 4 || info.channels < 1)
        return;

    // ChooseVoice always yields a voice, stealing one when none is free, so the previous owner's
    // stream is retired before any field is overwritten.
    const int v = ChooseVoice();
    RetireStream(v);
    voiceTapeOrigin[v] = kResidentStreamFrames;
    voiceChannel[v] = static_cast<UInt8>(channel);
    voiceHeld[v] = 0;
    voiceKey[v] = static_cast<UInt8>(key);
    voicePos[v] = 0;
    voicePos64[v] = 0;
    voiceSlot[v] = static_cast<UInt8>(s);
    voiceZone[v] = static_cast<SInt16>(z);
    envCounter[v] = 0;
    envStage[v] = 0;
    envLevel[v] = 0;
    lfoCounter[v] = 0;
    // An output pair outside 0..3 would write outside the render buffer.
    voiceOutput[v] = static_cast<SInt8>(slotOutput[s] < kOutputPairs ? slotOutput[s] : 0);
    lfoValue[v] = 0;
    lfoStep[v] = 0;
    lfoRate[v] = 0;
    voiceReleased[v] = 0;
    voiceEnded[v] = 0;
    voiceStreamDenied[v] = 0;
    voiceFrames[v] = 0;
    voiceStartBlock[v] = blockCounter;
    voiceVelocity[v] = static_cast<UInt8>(velocity);
    voiceRampGain[v][0] = voiceRampGain[v][1] = 0;
    voiceLastOut[v][0] = voiceLastOut[v][1] = -2;

    // Bit v asks for the voice's gains to be computed; pendingSteps below does the same for its
    // step. Neither is computed here.
    pendingGains |= UInt64(1) << v;

    voiceBytes[v] = info.bytesPerSample;
    // frames was checked to be nonzero, so this cannot wrap: 1000 frames give last frame 999.
    voiceLastFrame[v] = frames - 1;
    voiceLastFrame64[v] = frames - 1;
    voiceChannels[v] = static_cast<SInt8>(info.channels & 0xFF);
    voiceStereo[v] = info.channels >= 2;
    voiceLoopStart[v] = info.loopStart;
    voiceLoopEnd[v] = info.loopEnd;
    voiceLoopStart64[v] = info.loopStart;
    voiceLoopEnd64[v] = info.loopEnd;
    voiceRate[v] = info.sampleRate;
    voiceRoot[v] = info.rootKey;
    voiceData[v] = info.data;
    voiceResident[v] = info.frames;

    pendingSteps |= UInt64(1) << v;

    const UInt64 last = voiceLastFrame64[v];
    // A loop needs the envelope's low byte on and lies inside the sample: with 1000 frames, loop
    // 100..999 loops, loopEnd 1000 does not, and 0..0 fails loopStart < loopEnd.
    voiceLooping[v] = (zone.envelope.on & 0xFF) && info.loopStart < info.loopEnd &&
                      info.loopStart < last && info.loopEnd <= last;

    // The filter's history is cleared and its settings are requested only when the slot's filter
    // is on; both sides are treated alike.
    if (slotFilter[s].on) {
        pendingFilters |= UInt64(1) << v;
        filterCounter[v] = 0;
        voiceFilter[v][0]->ClearHist();
        voiceFilter[v][1]->ClearHist();
    }

    // This runs after every field above is set, so the copy taken into renderWork holds the
    // finished voice.
    CopyVoiceRecords(*this, *renderWork, v);

    // Another sounding voice of the same slot whose zone shares this nonzero group is freed. The
    // new voice v is skipped, so it survives.
    if (info.group != 0) {
        const int limit = EffectiveVoiceLimit();
        for (int u = 0; u < limit; ++u) {
            if (u == v || voiceChannel[u] == kFreeVoice || voiceSlot[u] != s) continue;
            if (Zone(s, voiceZone[u]).sample.group == info.group) FreeVoice(u);
        }
    }
}

// ChooseVoice's byte compare sees the voice as free as soon as its channel holds kFreeVoice.
void CDRE::FreeVoice(int v) noexcept {
    voiceChannel[v] = kFreeVoice;
    RetireStream(v);
}

void CDRE::SetVoiceGains(int v) noexcept {
    // The & 0x0F keeps the channel index below 16 even for the free marker: 157 & 15 is 13.
    const int s = voiceSlot[v], z = voiceZone[v], c = voiceChannel[v] & 0x0F;
    const ZoneSampleInfo& info = Zone(s, z).sample;
    const int pan = CalcPan(static_cast<signed char>(channelPanSet[c] ? channelPan[c] : slotPan[s]),
                            static_cast<signed char>(info.pan));
    const UInt8 volume = channelVolumeSet[c] ? channelVolume[c] : slotLevel[s];
    // Left uses 127 - pan and right uses pan, so pan 64 gives 63 and 64. A channel's own pan and
    // volume replace the slot's when they are set.
    voiceGain[v][0] = static_cast<UInt8>(CalcAmp(voiceVelocity[v], volume, static_cast<unsigned char>(127 - pan),
                                                 channelExpression[c], slotVelAmpMod[s], slotBalanceMod[s],
                                                 info.level, static_cast<short>(v)));
    voiceGain[v][1] = static_cast<UInt8>(CalcAmp(voiceVelocity[v], volume, static_cast<unsigned char>(pan),
                                                 channelExpression[c], slotVelAmpMod[s], slotBalanceMod[s],
                                                 info.level, static_cast<short>(v)));
}

// Pitch in semitones: key, plus instrument and zone cents / 100, plus bend. For example key 60,
// bend range 2 and bend 16383 give 60 + 2 * 8191 / 8192 ≈ 61.9998. A zone index outside the slot's
// zones adds no tuning.
float CDRE::CalcPitch(short v) noexcept {
    const int s = voiceSlot[v];
    const TSlotTuning& t = slotTuning[s];
    const int c = voiceChannel[v] & 0x0F;
    const int zone = voiceZone[v];
    const float zoneTuning =
        zone >= 0 && zone < zoneCount[s] && slotZones[s] ? static_cast<float>(Zone(s, zone).tuning) : 0.0f;
    return static_cast<float>(voiceKey[v]) + static_cast<float>(t.instTuning) / 100.0f + zoneTuning / 100.0f +
           static_cast<float>(static_cast<SInt8>(t.bendRange)) * static_cast<float>(channelBend[c] - 8192) /
               8192.0f;
}

// The step is a 4096-per-frame fixed-point increment. Key 72 over root 60 is one octave, ratio 2,
// so at 44100 Hz in and out the step is 8192. Without tracking only the rates count: 22050 / 44100
// * 4096 = 2048.
void CDRE::SetVoiceStep(int v) noexcept {
    if (slotTrack[voiceSlot[v]]) {
        const float p = CalcPitch(static_cast<short>(v));
        // The signed root: a root transposed below key 0 stays below it.
        // The power stays inside the float exponent range whatever the tables hold.
        float octaves = (p - static_cast<float>(voiceRoot[v])) / 12.0f;
        octaves = octaves < -126.0f ? -126.0f : octaves > 126.0f ? 126.0f : octaves;
        const double ratio = fastpow2(octaves);
        // RoundSaturate keeps very large ratios inside UInt32.
        voiceStep[v] = RoundSaturate<UInt32>(ratio * 4096.0 * voiceRate[v] / outputRate);
    } else {
        voiceStep[v] = RoundSaturate<UInt32>(voiceRate[v] * 4096.0f / outputRate);
    }
}

// Each modulation scales the cutoff by a power of two. Key tracking 50 gives one octave per 12
// keys from key 60, so key 72 doubles it. Velocity 127 with f.velocity 100 gives 2^(63/64) ≈ 1.97,
// since 0.015625 is 1/64.
void CDRE::SetFilterParams(short v, float lfoFactor) noexcept {
    const FilterPacket& f = slotFilter[voiceSlot[v]];
    const int c = voiceChannel[v] & 0x0F;
    float cutoff = static_cast<float>(f.cutoff);
    if (f.keyTracking != 0 && slotTrack[voiceSlot[v]])
        cutoff *= fastpow2(static_cast<float>(f.keyTracking) / 50.0f * static_cast<float>(voiceKey[v] - 60) / 12.0f);
    if (f.velocity != 0)
        cutoff *= fastpow2(static_cast<float>(f.velocity) / 100.0f * static_cast<float>(voiceVelocity[v] - 64) *
                           0.015625f);
    if (f.breath != 0)
        cutoff *= fastpow2(static_cast<float>(f.breath) / 100.0f * static_cast<float>(channelBreath[c]) / 127.0f);
    cutoff *= lfoFactor;
    // The cutoff stays below half the output rate, e.g. 22049 at 44100 Hz; the filter itself
    // limits it further.
    const float highest = outputRate * 0.5f - 1.0f;
    if (cutoff >= highest) cutoff = highest;
    // Resonance counts in tenths above 1: 0 gives Q 1, 7 gives 1.7.
    const float q = static_cast<float>(f.resonance) / 10.0f + 1.0f;
    // Gains -100..100 index the table at 0..200; any other value is computed as 10^(gain/100),
    // e.g. 200 gives 100.
    const float gain = f.gain >= -100 && f.gain <= 100 ? filterGainTable[f.gain + 100]
                                                       : static_cast<float>(std::pow(10.0, f.gain / 100.0));
    voiceFilter[v][0]->set_parameters(cutoff, q, gain);
    voiceFilter[v][1]->set_parameters(cutoff, q, gain);
    filterCounter[v] = 0;
}
