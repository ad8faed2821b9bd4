// Envelope, LFO, filter settings and gain ramps of eight voices at a time
// (the AVX2 and AVX-512 sets; the baseline's form is RenderControlScalar.cpp).
// Each lane does one voice's scalar arithmetic (LaneMath.h), so the results
// are the ones the voices would get one by one. The records a voice reads
// come from its copies (TVoiceRecords); a voice entering an envelope stage
// goes lane by lane. The table reads (curves, sine) gather, the per-channel
// ones (wheel, breath) pick from a register.
#include "engine/RenderControl.h"


#include <cmath>
#include <cstring>

#include "engine/CDRE.h"
#include "engine/LaneMath.h"
#include "engine/RenderControlScalar.h"
#include "engine/RenderWork.h"

namespace {

using namespace lanes;

typedef SInt16 Shorts __attribute__((vector_size(kLanes * 2)));

// The control of eight voices at a time, with its table reads: both vector
// sets have AVX2's gathers.
#define CONTROL_INLINE __attribute__((always_inline, target("avx2"))) inline

// The sine table's entries at each lane's index in `lanes` (0 elsewhere).
CONTROL_INLINE Vec<Floats> SineEntries(const float* table, const Vec<Ints>& index, const Vec<Ints>& lanes) {
    return reinterpret_cast<Floats>(_mm256_mask_i32gather_ps(_mm256_setzero_ps(), table,
                                                             reinterpret_cast<__m256i>(index.v),
                                                             reinterpret_cast<__m256>(lanes.v), 4));
}

// Each lane's entry of its voice's curve at its index, for the lanes in
// `lanes` (0 elsewhere): the word from the entry on, whose low half is the
// entry (a curve holds an entry past its last for this).
CONTROL_INLINE Vec<Ints> CurveEntries(const UInt16* const* curves, const Vec<Ints>& index, const Vec<Ints>& lanes) {
    static_assert(sizeof(const UInt16*) == sizeof(UInt64), "a curve's address is a quadword");
    const Quads at = *At(reinterpret_cast<const UInt64*>(curves)) + __builtin_convertvector(Words(index.v), Quads) * 2;
    const Ints& use = lanes;
    auto four = [&](const __m256i& addresses, const __m128i& mask) __attribute__((always_inline, target("avx2"))) {
        return _mm256_mask_i64gather_epi32(_mm_setzero_si128(), static_cast<const int*>(nullptr), addresses, mask, 1);
    };
    const __m128i low = four(reinterpret_cast<__m256i>(__builtin_shufflevector(at, at, 0, 1, 2, 3)),
                             reinterpret_cast<__m128i>(__builtin_shufflevector(use, use, 0, 1, 2, 3)));
    const __m128i high = four(reinterpret_cast<__m256i>(__builtin_shufflevector(at, at, 4, 5, 6, 7)),
                              reinterpret_cast<__m128i>(__builtin_shufflevector(use, use, 4, 5, 6, 7)));
    return Ints(_mm256_set_m128i(high, low)) & 0xFFFF;
}

// Left and right of eight voices' pairs of words.
struct SidePair {
    Words left, right;
};

LANE_INLINE SidePair LoadPairs(const UInt32 (*pairs)[2]) {
    const Words a = *At(pairs[0]), b = *At(pairs[4]);
    return {__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14),
            __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15)};
}

LANE_INLINE void StorePairs(UInt32 (*pairs)[2], const SidePair& p) {
    *At(pairs[0]) = __builtin_shufflevector(p.left, p.right, 0, 8, 1, 9, 2, 10, 3, 11);
    *At(pairs[4]) = __builtin_shufflevector(p.left, p.right, 4, 12, 5, 13, 6, 14, 7, 15);
}

const BufferEnvelope& ZoneEnvelope(const CDRE& e, int v) {
    return e.Zone(e.voiceSlot[v], e.voiceZone[v]).envelope;
}

// The length and increment of the stage voice v is in (0..2).
void CopyStage(const CDRE& e, TVoiceRecords& r, int v) {
    const int stage = e.envStage[v];
    const BufferEnvelope& env = ZoneEnvelope(e, v);
    const bool timed = stage >= 0 && stage <= 2;
    r.stageLength[v] = timed ? env.length[stage] : 0;
    r.stageIncrement[v] = timed ? env.increment[stage] : 0;
}

void CopyRecords(const CDRE& e, TVoiceRecords& r, int v) {
    const int s = e.voiceSlot[v];
    const BufferEnvelope& env = ZoneEnvelope(e, v);
    r.envelopeOn[v] = env.on & 0xFF;
    r.decayIncrement[v] = env.increment[2];
    r.releaseIncrement[v] = env.increment[4];
    r.curve[v] = e.slotNewCurves[s] ? e.envCurveDb : e.envCurveCosine;
    const LFOPacket& lfo = e.slotLFO[s];
    r.lfoOn[v] = lfo.on;
    r.lfoPeriod[v] = (100.0f / static_cast<float>(lfo.rate)) / 10.0f;
    r.pitchDepth[v] = lfo.pitchDepth;
    r.filterDepth[v] = lfo.filterDepth;
    r.wheelShare[v] = lfo.modWheelShare;
    r.ampDepth[v] = lfo.ampDepth;
    const FilterPacket& f = e.slotFilter[s];
    r.filterOn[v] = f.on;
    r.cutoff[v] = f.cutoff;
    r.keyTracking[v] = f.keyTracking;
    r.velocityTracking[v] = f.velocity;
    r.breathTracking[v] = f.breath;
    r.resonance[v] = f.resonance;
    r.pitchTracked[v] = e.slotTrack[s];
    r.filterGain[v] = f.gain >= -100 && f.gain <= 100 ? e.filterGainTable[f.gain + 100]
                                                       : static_cast<float>(std::pow(10.0, f.gain / 100.0));
    r.filterRate[v] = e.voiceFilter[v][0]->sampleRate;
    CopyStage(e, r, v);
}

// Voice v's time in its stage is up (not released, stage 0..2): the stages
// whose time is up are passed, a stage of length 0 at once.
void EnterStages(CDRE& e, TVoiceRecords& r, int v) {
    const BufferEnvelope& env = ZoneEnvelope(e, v);
    int stage = e.envStage[v];
    while (stage >= 0 && stage <= 2 && e.envCounter[v] >= env.length[stage]) {
        ++stage;
        e.envCounter[v] = 0;
        e.envLevel[v] = static_cast<SInt32>(SInt64(env.level[stage]) * 65536);
    }
    e.envStage[v] = static_cast<SInt16>(stage);
    CopyStage(e, r, v);
}

// A depth word scaled by the modulation wheel (the sign of the word kept).
LANE_INLINE Vec<Floats> EffectiveDepth(const Vec<Ints>& inDepth, const Vec<Floats>& inShare,
                                       const Vec<Floats>& inWheel) {
    const Ints& depth = inDepth;
    const Floats &share = inShare, &wheel = inWheel;
    const Floats magnitude = ToFloats(depth < 0 ? 0u - Words(depth) : Words(depth)).v;
    const Floats base = magnitude * (1.0f - share / 100.0f);
    const Floats effective = base + wheel / 127.0f * (magnitude - base);
    return depth < 0 ? -effective : effective;
}

// Eight lanes' values of a per-channel table, by each lane's voice's
// channel: the sixteen entries in one register, each lane's byte picked by
// a byte shuffle.
LANE_INLINE Vec<Ints> ByChannel(const CDRE& e, int v0, const UInt8 (&table)[kMidiChannels]) {
    static_assert(kMidiChannels == 16, "one register holds a table");
    const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    const __m128i channels = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e.voiceChannel + v0)),
                                           _mm_set1_epi8(0x0F));
    const __m128i picked = _mm_shuffle_epi8(entries, channels);
    UInt8 bytes[kLanes];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), picked);
    return __builtin_convertvector(*At(static_cast<const UInt8*>(bytes)), Ints);
}

// A group of eight voices' new filter settings, lane by lane.
struct FilterSettings {
    enum { kNb0, kNb1, kNb2, kNa1, kNa2, kCutoff, kQ, kGain, kUnlimited, kCount };
    alignas(32) float fields[kCount][kLanes];
    alignas(32) float angle[kLanes], cos[kLanes], sin[kLanes];
};

// The filter settings of the lanes in `update` with the LFO's cutoff
// factors, as SetFilterParams and the filters' own limits give them, and
// the angle of the cutoff.
LANE_INLINE void ComputeCutoffs(const CDRE& e, const TVoiceRecords& r, int v0, const Vec<Floats>& inFactor,
                                FilterSettings& out) {
    const Floats& factor = inFactor;
    const Ints key = __builtin_convertvector(*At(e.voiceKey + v0), Ints);
    const Ints velocity = __builtin_convertvector(*At(e.voiceVelocity + v0), Ints);
    const Ints breath = ByChannel(e, v0, e.channelBreath);
    // Words read into named vectors before a helper takes them by reference: a
    // temporary cast from memory would get the memory's alignment (clang).
    const Ints cutoffWord = *At(r.cutoff + v0), resonanceWord = *At(r.resonance + v0);
    Floats cutoff = ToFloats(cutoffWord).v;
    const Ints trackWord = *At(r.keyTracking + v0), velWord = *At(r.velocityTracking + v0),
               brWord = *At(r.breathTracking + v0);
    const Floats byKey = Pow2(ToFloats(trackWord).v / 50.0f * ToFloats(key - 60).v / 12.0f);
    cutoff = ((trackWord != 0) & (Ints(*At(r.pitchTracked + v0)) != 0)) ? cutoff * byKey : cutoff;
    const Floats byVelocity = Pow2(ToFloats(velWord).v / 100.0f * ToFloats(velocity - 64).v * 0.015625f);
    cutoff = velWord != 0 ? cutoff * byVelocity : cutoff;
    const Floats byBreath = Pow2(ToFloats(brWord).v / 100.0f * ToFloats(breath).v / 127.0f);
    cutoff = brWord != 0 ? cutoff * byBreath : cutoff;
    cutoff = cutoff * factor;
    const Floats highest = Floats{} + (e.outputRate * 0.5f - 1.0f);
    cutoff = cutoff >= highest ? highest : cutoff;
    const Floats q = ToFloats(resonanceWord).v / 10.0f + 1.0f;
    // The filter's own limits.
    const Floats sampleRate = *At(r.filterRate + v0);
    Floats limited = cutoff == 0.0f ? Floats{} + 0.1f : cutoff;
    const Floats top = sampleRate * 0.499f;
    limited = limited > top ? top : limited;
    *At(out.angle) = 6.2831855f * limited / sampleRate;
    *At(out.fields[FilterSettings::kCutoff]) = limited;
    *At(out.fields[FilterSettings::kUnlimited]) = cutoff;
    *At(out.fields[FilterSettings::kQ]) = q;
    *At(out.fields[FilterSettings::kGain]) = *At(r.filterGain + v0);
}

LANE_INLINE void ComputeCosSin(unsigned update, FilterSettings& out) {
    const Floats w = *At(out.angle);
    const CosSins angle = CosSinOfAngles(w, update);
    *At(out.cos) = angle.c;
    *At(out.sin) = angle.s;
}

// The coefficients, as the filters' own computation gives them.
LANE_INLINE void ComputeCoefficients(FilterSettings& out) {
    using F = FilterSettings;
    const Floats s = *At(out.sin), c = *At(out.cos), q = *At(out.fields[F::kQ]);
    const Floats alpha = s / (2.0f * q);
    const Floats b0 = (1.0f - c) / 2.0f, b1 = 1.0f - c, a0 = 1.0f + alpha, a1 = -2.0f * c, a2 = 1.0f - alpha;
    const Floats nb0 = b0 / a0, nb1 = b1 / a0, nb2 = b0 / a0, na1 = a1 / a0, na2 = a2 / a0;
    // Lane by lane into the filters later, from memory (a lane of a register
    // in memory costs a load; out of the register, a shuffle).
    const Floats* values[] = {&nb0, &nb1, &nb2, &na1, &na2};
    for (int i = 0; i <= F::kNa2; ++i) *At(out.fields[i]) = *values[i];
}

// Each lane of `values` twice over, from lane `first` on: the lanes of
// four voices' two sides.
LANE_INLINE Floats BothSides(const Floats& values, int first) {
    return first == 0 ? __builtin_shufflevector(values, values, 0, 0, 1, 1, 2, 2, 3, 3)
                      : __builtin_shufflevector(values, values, 4, 4, 5, 5, 6, 6, 7, 7);
}

// The settings of the lanes in `update` handed to their voices' filters:
// the coefficients and gain into the voices' filter group a field at a
// time (both sides of a voice take the same), the limited cutoff and Q into
// the filters. A right filter at another rate than its left computes its own.
LANE_INLINE void HandFilterSettings(CDRE& e, int v0, unsigned update, const FilterSettings& settings) {
    using F = FilterSettings;
    static_assert(kLanes == kVoicesPerFilterGroup && kFilterGroupLanes == 2 * kLanes,
                  "eight voices' lanes are one filter group's");
    static_assert(F::kNb0 == 0 && F::kNa2 == 4 && kFilterNb0 == 0 && kFilterNa2 == 4,
                  "the coefficients in the same order");
    unsigned sameRate = 0;
    for (int k = 0; k < kLanes; ++k)
        if (e.voiceFilter[v0 + k][1]->sampleRate == e.voiceFilter[v0 + k][0]->sampleRate) sameRate |= 1u << k;
    // Lane 2k + side of the group takes voice k's settings: all ones where it does.
    const Ints voiceOfLane = {0, 0, 1, 1, 2, 2, 3, 3}, right = {0, -1, 0, -1, 0, -1, 0, -1};
    const Ints both = Ints{} + int(update & sameRate), left = Ints{} + int(update);
    const Ints takers = (right & both) | (~right & left);
    const Ints takes[2] = {(takers >> voiceOfLane & 1) != 0, (takers >> (voiceOfLane + kLanes / 2) & 1) != 0};
    TFilterGroup& group = e.filterGroups[FilterGroupOf(v0)];
    auto hand = [&](FilterField field, const float* values) __attribute__((always_inline, target("avx"))) {
        const Floats eight = *At(values);  // in a named vector: BothSides takes it by reference
        for (int half = 0; half < 2; ++half) {
            float* lanes = group.field[field] + kLanes * half;
            const Ints now = Ints(Floats(*At(lanes))), computed = Ints(BothSides(eight, kLanes / 2 * half));
            *At(lanes) = Floats((computed & takes[half]) | (now & ~takes[half]));
        }
    };
    for (int f = F::kNb0; f <= F::kNa2; ++f) hand(FilterField(f), settings.fields[f]);
    hand(kFilterGain, settings.fields[F::kGain]);
    for (int k = 0; k < kLanes; ++k) {
        if (!(update >> k & 1)) continue;
        const int v = v0 + k;
        const float cutoff = settings.fields[F::kCutoff][k], q = settings.fields[F::kQ][k];
        e.voiceFilter[v][0]->TakeComputed(cutoff, q);
        if (sameRate >> k & 1)
            e.voiceFilter[v][1]->TakeComputed(cutoff, q);
        else
            e.voiceFilter[v][1]->set_parameters(settings.fields[F::kUnlimited][k], q, settings.fields[F::kGain][k]);
        e.filterCounter[v] = 0;
    }
}

// The filter updates the LFO asks for in a block, made once every group has
// had the rest of its control, a step at a time for all groups: a group's
// update is a long chain of dependent steps (a cos and sin in double
// precision among them), and with no other work between one group's step
// and the next group's, the processor works on several groups' chains at once.
struct FilterUpdates {
    UInt64 voices;          // bit v: voice v's filters take its factor
    float factor[kVoices];  // the LFO's cutoff factor
};

LANE_INLINE void UpdateFilters(CDRE& e, const TVoiceRecords& r, const FilterUpdates& updates, int limit) {
    // Step by step over the groups: a step's groups are independent chains.
    FilterSettings settings[kVoices / kLanes];
    unsigned update[kVoices / kLanes];
    const int groups = (limit + kLanes - 1) / kLanes;
    for (int g = 0; g < groups; ++g) update[g] = unsigned(updates.voices >> (g * kLanes)) & 0xFF;
    for (int g = 0; g < groups; ++g) {
        if (!update[g]) continue;
        const Floats factor = *At(updates.factor + g * kLanes);
        ComputeCutoffs(e, r, g * kLanes, factor, settings[g]);
    }
    for (int g = 0; g < groups; ++g)
        if (update[g]) ComputeCosSin(update[g], settings[g]);
    for (int g = 0; g < groups; ++g)
        if (update[g]) ComputeCoefficients(settings[g]);
    for (int g = 0; g < groups; ++g)
        if (update[g]) HandFilterSettings(e, g * kLanes, update[g], settings[g]);
}

CONTROL_INLINE void ControlEight(CDRE& e, TRenderWork& work, int v0, int n, int limit, FilterUpdates& updates) {
    TVoiceRecords& r = work.records;
    TVoiceControl& out = work.control;
    unsigned active = 0;
    for (int k = 0; k < kLanes && v0 + k < limit; ++k) active |= unsigned(e.voiceChannel[v0 + k] != kFreeVoice) << k;
    if (!active) return;
    *At(e.filterCounter + v0) = Ints(Words(*At(e.filterCounter + v0)) + (Words(LaneMask(active).v) & UInt32(n)));
    // A one-shot sample ran out in the last block.
    if (const unsigned ended = active & NonZeroBytes(e.voiceEnded + v0)) {
        for (int k = 0; k < kLanes; ++k)
            if (ended >> k & 1) e.FreeVoice(v0 + k);
        active &= ~ended;
        if (!active) return;
    }
    const Ints live = LaneMask(active);

    // The envelope steps when the call holds a 32-frame boundary of the voice's time.
    const Words frames = *At(e.voiceFrames + v0);
    const Words into = frames & 31;
    const Ints step = live & ((Ints(into) == 0) | (Ints(into) + n > 32));
    *At(e.voiceFrames + v0) = frames + (Words(live) & UInt32(n));

    // Envelope.
    const Ints released = LaneMask(NonZeroBytes(e.voiceReleased + v0));
    const Ints envelopeOn = *At(r.envelopeOn + v0) != 0;
    const Ints stepping = step & envelopeOn;
    {
        const Ints stage = __builtin_convertvector(*At(e.envStage + v0), Ints);
        const Ints due = stepping & ~released & (stage >= 0) & (stage <= 2) &
                         (Ints(*At(e.envCounter + v0)) >= Ints(*At(r.stageLength + v0)));
        if (const unsigned entering = MaskOf(due))
            for (int k = 0; k < kLanes; ++k)
                if (entering >> k & 1) EnterStages(e, r, v0 + k);
    }
    Ints stage = __builtin_convertvector(*At(e.envStage + v0), Ints);
    stage = (stepping & released) ? Ints{} + 4 : stage;
    const Ints counter = Ints(Words(*At(e.envCounter + v0)) + (Words(stepping) & 1u));
    Ints level = *At(e.envLevel + v0);
    const Ints timed = (stage >= 0) & (stage <= 2);
    const Ints change = timed         ? Ints(*At(r.stageIncrement + v0))
                        : stage == 4 ? Ints(*At(r.releaseIncrement + v0))
                        : stage == 5 ? Ints(*At(r.decayIncrement + v0))
                                     : Ints{};
    Ints stepped = AddClampedNonNegative(level, change);
    stepped = ((stage == 4) & (change == 0)) ? Ints{} : stepped;
    level = stepping ? stepped : level;
    const Ints freed = live & released & (level == 0);
    const Ints plain = live & ~envelopeOn & ~freed;  // no envelope: full level, no end by release
    level = plain ? Ints{} + 1 : level;
    *At(e.envStage + v0) = __builtin_convertvector(stage, Shorts);
    *At(e.envCounter + v0) = counter;
    *At(e.envLevel + v0) = level;
    if (const unsigned freedMask = MaskOf(freed))
        for (int k = 0; k < kLanes; ++k)
            if (freedMask >> k & 1) e.FreeVoice(v0 + k);
    const Ints index = (level + (Ints(level < 0) & 0xFFFF)) >> 16;
    const Ints soundingLanes = plain | (live & envelopeOn & ~freed & (index != 0));
    const unsigned sounding = MaskOf(soundingLanes);
    if (!sounding) return;
    const Ints curveIndex = plain ? Ints{} + 4096 : index > 4096 ? Ints{} + 4096 : index < 0 ? Ints{} : index;
    const Ints envelopeGain = CurveEntries(r.curve + v0, curveIndex, soundingLanes);

    // LFO.
    const Floats value = *At(e.lfoValue + v0) + *At(e.lfoStep + v0);
    *At(e.lfoValue + v0) = soundingLanes ? value : Floats(*At(e.lfoValue + v0));
    const Ints lfoLanes = soundingLanes & (Ints(*At(r.lfoOn + v0)) != 0);
    Words pitchFactor = Words{} + 256u;
    Ints ampGain = Ints{} + 4096;
    if (MaskOf(lfoLanes)) {
        const Words lfoCounter = *At(e.lfoCounter + v0);
        const Words toKnot = (0u - lfoCounter) & 31u;  // frames to the next 32-frame knot
        const Ints knotInCall = Ints(toKnot) < n;
        const Floats period = *At(r.lfoPeriod + v0);
        // The knot's time: frames up to 2^32 + 62, as a float (past 2^32 it rounds to 2^32).
        const Words knotEnd = lfoCounter + toKnot + 32u;
        const Floats knotFrames = UnsignedLess(knotEnd, lfoCounter).v ? Floats{} + 4294967296.0f : ToFloats(knotEnd).v;
        const Floats t = knotFrames / e.outputRate;
        const Ints phase = LowSixteenOfTruncation(t / period * 65536.0f);
        const Floats sine = SineEntries(e.sineTable, phase, lfoLanes);
        const Ints wheelValue = ByChannel(e, v0, e.channelMod);
        const Floats towards = sine - value;
        const Floats frameCount = Floats{} + static_cast<float>(n);
        const Floats oldRate = *At(e.lfoRate + v0);
        const Floats rateLater = towards / ToFloats(Ints(toKnot + 32u)).v;
        const Ints knotNow = toKnot == 0;
        const Floats newRate = knotInCall ? (knotNow ? towards * 0.03125f : rateLater) : oldRate;
        const Floats newStep = knotInCall ? (knotNow ? towards * frameCount * 0.03125f : rateLater * frameCount)
                                          : oldRate * frameCount;
        *At(e.lfoRate + v0) = lfoLanes ? newRate : oldRate;
        *At(e.lfoStep + v0) = lfoLanes ? newStep : Floats(*At(e.lfoStep + v0));
        *At(e.lfoCounter + v0) = lfoCounter + (Words(lfoLanes) & UInt32(n));

        const Ints shareWord = *At(r.wheelShare + v0);
        const Floats share = ToFloats(shareWord), wheel = ToFloats(wheelValue);
        const Ints pitchDepth = *At(r.pitchDepth + v0);
        const Floats pitch = Pow2(EffectiveDepth(pitchDepth, share, wheel).v * value / 100.0f).v * 256.0f;
        pitchFactor = (lfoLanes & (pitchDepth != 0)) ? RoundSaturateToWords(pitch).v : pitchFactor;

        const Ints filterDepth = *At(r.filterDepth + v0);
        const Ints filterLanes = lfoLanes & (Ints(*At(e.filterCounter + v0)) > 31) & (Ints(*At(r.filterOn + v0)) != 0) &
                                 (filterDepth != 0);
        if (const unsigned update = MaskOf(filterLanes)) {
            const Floats factor = 1.0f + EffectiveDepth(filterDepth, share, wheel).v * value / 100.0f;
            // Below 0 the filter would get a negative cutoff and could run away.
            *At(updates.factor + v0) = factor < 0.0f ? Floats{} : factor;
            updates.voices |= UInt64(update) << v0;
        }

        const Ints ampDepth = *At(r.ampDepth + v0);
        const Ints ampLanes = lfoLanes & (ampDepth != 0);
        if (MaskOf(ampLanes)) {
            const Floats w = ToFloats(ampDepth < 0 ? 0u - Words(ampDepth) : Words(ampDepth)).v * 20.48f;
            Floats x = 4096.0f - w + EffectiveDepth(ampDepth, share, wheel).v * value / 100.0f * w;
            x = x < 0.0f ? Floats{} : x > 4096.0f ? Floats{} + 4096.0f : x;
            ampGain = ampLanes ? CurveEntries(r.curve + v0, TruncateOrZero(x), ampLanes).v : ampGain;
        }
    }

    // Gain targets and the ramps towards them.
    const Ints gains = __builtin_convertvector(*At(reinterpret_cast<const SInt16*>(e.voiceGain[v0])), Ints);
    const Words envAndLfo = Words(envelopeGain) * Words(ampGain);
    const SidePair target{(Words(gains) & 0xFFu) * envAndLfo, ((Words(gains) >> 8) & 0xFFu) * envAndLfo};
    const SidePair current = LoadPairs(e.voiceRampGain + v0);
    const Ramps left = RampTowards(n, current.left, target.left), right = RampTowards(n, current.right, target.right);
    const Ints keep = ~soundingLanes;
    StorePairs(e.voiceRampGain + v0, {keep ? current.left : target.left, keep ? current.right : target.right});
    StorePairs(out.rampStart + v0, {left.start, right.start});
    StorePairs(out.rampDelta + v0, {left.delta, right.delta});
    *At(out.pitchFactor + v0) = pitchFactor;
    out.sounding |= UInt64(sounding) << v0;
}

CONTROL_INLINE void ControlAll(CDRE& e, TRenderWork& work, int n) {
    work.control.sounding = 0;
    const int limit = e.EffectiveVoiceLimit();
    FilterUpdates updates;
    updates.voices = 0;
    for (int v0 = 0; v0 < limit; v0 += kLanes) ControlEight(e, work, v0, n, limit, updates);
    if (updates.voices) UpdateFilters(e, work.records, updates, limit);
}

__attribute__((target("avx2"))) void ControlAvx2(CDRE& e, TRenderWork& work, int n) {
    ControlAll(e, work, n);
}

DORVU_TARGET_AVX512 void ControlAvx512(CDRE& e, TRenderWork& work, int n) {
    ControlAll(e, work, n);
}

}  // namespace

void ControlVoices(CDRE& e, TRenderWork& work, int n, KernelSet set) {
    // The tables may have been rewritten while the gate was closed.
    const unsigned closes = e.renderGate.Closes();
    if (closes != work.records.gateCloses) {
        work.records.gateCloses = closes;
        const int limit = e.EffectiveVoiceLimit();
        for (int v = 0; v < limit; ++v)
            if (e.voiceChannel[v] != kFreeVoice) CopyRecords(e, work.records, v);
    }
    switch (set) {
        case KernelSet::Avx512: return ControlAvx512(e, work, n);
        case KernelSet::Avx2: return ControlAvx2(e, work, n);
        case KernelSet::Baseline: break;
    }
    ControlVoicesOneByOne(e, work, n);
}

void CopyStageRecords(const CDRE& e, TRenderWork& work, int v) {
    CopyStage(e, work.records, v);
}

void CopyVoiceRecords(const CDRE& e, TRenderWork& work, int v) {
    CopyRecords(e, work.records, v);
}
