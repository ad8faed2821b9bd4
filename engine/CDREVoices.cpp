// Voice choice and start, pan and gains, pitch and step, filter settings.
#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "engine/CDRE.h"
#include "engine/CpuFeatures.h"
#include "engine/SaturatingMath.h"
#include "foundation/NumericUtils.h"

namespace {

UInt32 Loudness(const SInt32 lastOut[2]) {
    auto magnitude = [](SInt32 x) { return x < 0 ? UInt32(0) - UInt32(x) : UInt32(x); };
    const UInt32 l = magnitude(lastOut[0]), r = magnitude(lastOut[1]);
    return l > r ? l : r;
}

// Four voices' flag bytes, one per 64-bit lane.
__attribute__((target("avx2"))) inline __m256i FourFlags(const UInt8* flags) {
    UInt32 four;
    std::memcpy(&four, flags, 4);
    return _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int(four)));
}

// The choice among sounding voices, four at a time: each voice's key (kind
// above loudness, as below) shifted up six bits with its index in them, so
// that the smallest such value is the smallest key at the lowest index.
__attribute__((target("avx2"))) int QuietestVoiceAvx2(const CDRE& e, int limit) {
    __m256i best = _mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL);
    const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
    for (int v = 0; v < limit; v += 4) {
        // left and right of four voices: each voice's 64-bit lane holds the
        // larger magnitude (unsigned) in its low half
        const __m256i out = _mm256_abs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(e.voiceLastOut[v])));
        const __m256i loud = _mm256_and_si256(_mm256_max_epu32(out, _mm256_srli_epi64(out, 32)),
                                              _mm256_set1_epi64x(0xFFFFFFFF));
        // kind: 0 released, 1 held by the pedal, 2 otherwise; past the limit
        // a kind that is never chosen
        const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi64x(1);
        const __m256i index = _mm256_add_epi64(lanes, _mm256_set1_epi64x(v));
        const __m256i sounding = _mm256_cmpeq_epi64(FourFlags(e.voiceReleased + v), zero);
        const __m256i unheld = _mm256_cmpeq_epi64(FourFlags(e.voiceHeld + v), zero);
        const __m256i beyond = _mm256_cmpgt_epi64(index, _mm256_set1_epi64x(limit - 1));
        const __m256i kind =
            _mm256_or_si256(_mm256_and_si256(sounding, _mm256_add_epi64(one, _mm256_and_si256(unheld, one))),
                            _mm256_and_si256(beyond, _mm256_set1_epi64x(SInt64(1) << 20)));
        const __m256i key =
            _mm256_or_si256(_mm256_slli_epi64(_mm256_or_si256(_mm256_slli_epi64(kind, 32), loud), 6), index);
        best = _mm256_blendv_epi8(best, key, _mm256_cmpgt_epi64(best, key));
    }
    alignas(32) SInt64 four[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(four), best);
    SInt64 least = four[0];
    for (int k = 1; k < 4; ++k) least = four[k] < least ? four[k] : least;
    return int(least & 63);
}

}  // namespace

int CDRE::ChooseVoice() const {
    // The first free voice; else the quietest released voice, else the
    // quietest voice held by the pedal, else the quietest voice; the lowest
    // index among equals.
    const int limit = EffectiveVoiceLimit();
    const __m128i freeChannel = _mm_set1_epi8(static_cast<char>(kFreeVoice));
    UInt64 free = 0;
    for (int v = 0; v < kVoices; v += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(voiceChannel + v));
        free |= UInt64(static_cast<UInt32>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, freeChannel)))) << v;
    }
    if (limit < kVoices) free &= (UInt64(1) << limit) - 1;
    if (free) return __builtin_ctzll(free);
    if (CpuHasAvx2()) return QuietestVoiceAvx2(*this, limit);
    // One key per voice: its kind above its loudness; the smallest key wins.
    int best = 0;
    UInt64 bestKey = ~UInt64(0);
    for (int v = 0; v < limit; ++v) {
        const UInt64 kind = voiceReleased[v] ? 0 : voiceHeld[v] ? 1 : 2;
        const UInt64 key = (kind << 32) | Loudness(voiceLastOut[v]);
        if (key < bestKey) {
            bestKey = key;
            best = v;
        }
    }
    return best;
}

void CDRE::StartVoice(int channel, int key, int velocity, int layer) {
    const int s = noteSlot[channel][key][velocity][layer];
    const int z = noteZone[channel][key][velocity][layer];
    if (z >= kZonesPerSlot) return;
    const ZoneSampleInfo& info = zoneSample[s][z];
    const bool streaming = streamFromDisk.load(std::memory_order_relaxed) != 0;
    const UInt32 frames = streaming ? zoneFrames[s][z] : info.frames;
    // A zone without data (never loaded, or unloaded) starts no voice.
    if (!info.data || info.frames == 0 || frames == 0 || info.bytesPerSample < 1 ||
        info.bytesPerSample > 4 || info.channels < 1)
        return;

    const int v = ChooseVoice();
    RetireStream(v);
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

    pendingGains |= UInt64(1) << v;

    voiceBytes[v] = info.bytesPerSample;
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
    voiceLooping[v] = (zoneEnvelope[s][z].on & 0xFF) && info.loopStart < info.loopEnd &&
                      info.loopStart < last && info.loopEnd <= last;

    if (slotFilter[s].on) {
        pendingFilters |= UInt64(1) << v;
        filterCounter[v] = 0;
        voiceFilter[v][0]->ClearHist();
        voiceFilter[v][1]->ClearHist();
    }

    if (info.group != 0) {
        const int limit = EffectiveVoiceLimit();
        for (int u = 0; u < limit; ++u) {
            if (u == v || voiceChannel[u] == kFreeVoice || voiceSlot[u] != s) continue;
            if (zoneSample[s][voiceZone[u]].group == info.group) FreeVoice(u);
        }
    }
}

void CDRE::FreeVoice(int v) {
    voiceChannel[v] = kFreeVoice;
    RetireStream(v);
}

void CDRE::SetVoiceGains(int v) {
    const int s = voiceSlot[v], z = voiceZone[v], c = voiceChannel[v] & 0x0F;
    const ZoneSampleInfo& info = zoneSample[s][z];
    const int pan = CalcPan(static_cast<signed char>(channelPanSet[c] ? channelPan[c] : slotPan[s]),
                            static_cast<signed char>(info.pan));
    const UInt8 volume = channelVolumeSet[c] ? channelVolume[c] : slotLevel[s];
    voiceGain[v][0] = static_cast<UInt8>(CalcAmp(voiceVelocity[v], volume, static_cast<unsigned char>(127 - pan),
                                                 channelExpression[c], slotVelAmpMod[s], slotBalanceMod[s],
                                                 info.level, static_cast<short>(v)));
    voiceGain[v][1] = static_cast<UInt8>(CalcAmp(voiceVelocity[v], volume, static_cast<unsigned char>(pan),
                                                 channelExpression[c], slotVelAmpMod[s], slotBalanceMod[s],
                                                 info.level, static_cast<short>(v)));
}

float CDRE::CalcPitch(short v) {
    const TuningPacket& t = slotTuning[voiceSlot[v]];
    const int c = voiceChannel[v] & 0x0F;
    const int zone = voiceZone[v];
    const float zoneTuning = zone >= 0 && zone < kZonesPerSlot ? static_cast<float>(t.sampleTuning[zone]) : 0.0f;
    return static_cast<float>(voiceKey[v]) + static_cast<float>(t.instTuning) / 100.0f + zoneTuning / 100.0f +
           static_cast<float>(static_cast<SInt8>(t.bendRange)) * static_cast<float>(channelBend[c] - 8192) /
               8192.0f;
}

void CDRE::SetVoiceStep(int v) {
    if (slotTrack[voiceSlot[v]]) {
        const float p = CalcPitch(static_cast<short>(v));
        // The signed root: a root transposed below key 0 stays below it.
        // The power stays inside the float exponent range whatever the tables hold.
        float octaves = (p - static_cast<float>(voiceRoot[v])) / 12.0f;
        octaves = octaves < -126.0f ? -126.0f : octaves > 126.0f ? 126.0f : octaves;
        const double ratio = fastpow2(octaves);
        voiceStep[v] = RoundSaturate<UInt32>(ratio * 4096.0 * voiceRate[v] / outputRate);
    } else {
        voiceStep[v] = RoundSaturate<UInt32>(voiceRate[v] * 4096.0f / outputRate);
    }
}

void CDRE::SetFilterParams(short v, float lfoFactor) {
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
    const float highest = outputRate * 0.5f - 1.0f;
    if (cutoff >= highest) cutoff = highest;
    const float q = static_cast<float>(f.resonance) / 10.0f + 1.0f;
    const float gain = f.gain >= -100 && f.gain <= 100 ? filterGainTable[f.gain + 100]
                                                       : static_cast<float>(std::pow(10.0, f.gain / 100.0));
    voiceFilter[v][0]->set_parameters(cutoff, q, gain);
    voiceFilter[v][1]->set_parameters(cutoff, q, gain);
    filterCounter[v] = 0;
}
