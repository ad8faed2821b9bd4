// The zone level of the SoundFont 2 reader: global zones, generator values,
// range caches, and the flat list of splits of a preset.
#include "foundation/samplefiles/CSoundFont.h"

namespace {

// SoundFont 2 generator operator numbers, as the files store them in the oper field.
enum : UInt32 {
    kStartAddrsOffset = 0,
    kEndAddrsOffset = 1,
    kStartloopAddrsOffset = 2,
    kEndloopAddrsOffset = 3,
    kStartAddrsCoarseOffset = 4,
    kEndAddrsCoarseOffset = 12,
    kPan = 17,
    kAttackVolEnv = 34,  // 34..40: attack, hold, decay, sustain, release, keynum to hold, to decay
    kInstrument = 41,
    kKeyRange = 43,
    kVelRange = 44,
    kStartloopAddrsCoarseOffset = 45,
    kInitialAttenuation = 48,
    kEndloopAddrsCoarseOffset = 50,
    kCoarseTune = 51,
    kFineTune = 52,
    kSampleID = 53,
    kSampleModes = 54,
    kOverridingRootKey = 58,
};

// Marks a cache slot that has not been computed yet. Stored bounds never exceed 127, so 255 cannot
// clash with them.
constexpr UInt8 kUnknown = 255;
// Upper clamp for a split's summed initial attenuation.
constexpr SInt32 kMaxAttenuation = 1440;

// index must be 0..6; the fields are listed in the same order as generators 34..40.
SInt32* EnvelopeField(SFVolEnvelope* env, int index) {
    SInt32* fields[7] = {&env->attack,  &env->hold,         &env->decay,        &env->sustain,
                         &env->release, &env->keynumToHold, &env->keynumToDecay};
    return fields[index];
}

}  // namespace

CSoundFont::Level CSoundFont::PresetLevel() const {
    // The bag count leaves out the terminal bag (a negative count becomes 0). The generator count
    // is the full vector size, so a bag's end index may point at the terminal generator.
    return Level{&mPresetBags, &mPresetGens, static_cast<UInt32>(mNumPresetBags > 0 ? mNumPresetBags : 0),
                 static_cast<UInt32>(mPresetGens.size()), kInstrument};
}

CSoundFont::Level CSoundFont::InstLevel() const {
    return Level{&mInstBags, &mInstGens, static_cast<UInt32>(mNumInstBags > 0 ? mNumInstBags : 0),
                 static_cast<UInt32>(mInstGens.size()), kSampleID};
}

// Zones run from one owner's first bag up to the next owner's; each bag needs
// the bag after it (the terminal record at the latest) to end its generators.
bool CSoundFont::ZoneBags(const Level& level, UInt32 firstBag, UInt32 nextFirstBag, UInt32* first,
                          UInt32* count) const {
    *first = 0;
    *count = 0;
    // Zones of one owner run from its first bag up to the next owner's first bag. Example: indexes
    // 3 and 6 give first 3 and count 3. A descending pair, or one past the bag count, gives no
    // zones.
    if (firstBag > nextFirstBag || nextFirstBag > level.bagCount) return false;
    *first = firstBag;
    *count = nextFirstBag - firstBag;
    return true;
}

bool CSoundFont::PresetZones(SInt32 p, UInt32* firstBag, UInt32* count) const {
    if (p < 0 || p >= mNumPresets) return false;
    const size_t i = static_cast<size_t>(p);
    // mPresets holds mNumPresets + 1 records, so i + 1 reaches at most the terminal record, which
    // ends the last preset's zones.
    return ZoneBags(PresetLevel(), mPresets[i].presetBagNdx, mPresets[i + 1].presetBagNdx, firstBag, count);
}

bool CSoundFont::InstZones(SInt32 i, UInt32* firstBag, UInt32* count) const {
    if (i < 0 || i >= mNumInsts) return false;
    const size_t k = static_cast<size_t>(i);
    return ZoneBags(InstLevel(), mInsts[k].instBagNdx, mInsts[k + 1].instBagNdx, firstBag, count);
}

CSoundFont::GenRange CSoundFont::BagGens(const Level& level, UInt32 bag) const {
    // bag + 1 is always in the vector because bagCount is one less than its size.
    if (bag >= level.bagCount) return {};
    const UInt32 first = (*level.bags)[bag].genNdx;
    const UInt32 end = (*level.bags)[bag + 1].genNdx;
    if (first > end || end > level.genCount) return {};  // out of order or past the generators
    return GenRange{first, end};
}

bool CSoundFont::HasGlobalZone(const Level& level, UInt32 firstBag, UInt32 count) const {
    if (count == 0) return false;
    const GenRange gens = BagGens(level, firstBag);
    // A global zone is a first zone with generators whose last one is not the level's terminal
    // generator (instrument for presets, sampleID for instruments). A first zone with no
    // generators is not global.
    return gens.end > gens.first && (*level.gens)[gens.end - 1].oper != level.terminalGen;
}

bool CSoundFont::FindGen(const Level& level, UInt32 firstBag, UInt32 count, SInt32 z, UInt32 oper,
                         bool useGlobal, bool useZone, SInt16* amount) const {
    if (z < 0 || static_cast<UInt32>(z) >= count) return false;
    bool found = false;
    // The scan keeps the last match, and the global zone is read before zone z, so the zone's own
    // value overrides the global one. Example: global pan 10 and zone pan -20 answer -20.
    auto scan = [&](UInt32 bag) {
        const GenRange gens = BagGens(level, bag);
        for (UInt32 g = gens.first; g < gens.end; ++g) {
            if ((*level.gens)[g].oper == oper) {
                *amount = (*level.gens)[g].amount;
                found = true;
            }
        }
    };
    // When z is 0 and that zone is global, the same bag is scanned twice, which gives the same
    // result.
    if (useGlobal && HasGlobalZone(level, firstBag, count)) scan(firstBag);
    if (useZone) scan(firstBag + static_cast<UInt32>(z));
    return found;
}

bool CSoundFont::FindPresetGen(SInt32 p, SInt32 z, UInt32 oper, bool useGlobal, bool useZone,
                               SInt16* amount) const {
    UInt32 first = 0, count = 0;
    return PresetZones(p, &first, &count) && FindGen(PresetLevel(), first, count, z, oper, useGlobal, useZone, amount);
}

bool CSoundFont::FindInstGen(SInt32 i, SInt32 z, UInt32 oper, bool useGlobal, bool useZone,
                             SInt16* amount) const {
    UInt32 first = 0, count = 0;
    return InstZones(i, &first, &count) && FindGen(InstLevel(), first, count, z, oper, useGlobal, useZone, amount);
}

// The generator's amount with the global zone's in front, else the fallback.
SInt32 CSoundFont::GenOr(bool isPreset, SInt32 owner, SInt32 z, UInt32 oper, SInt32 fallback) const {
    SInt16 amount = 0;
    // Looks in the global zone and in zone z. An owner or zone out of range finds nothing and
    // answers the fallback.
    const bool found = isPreset ? FindPresetGen(owner, z, oper, true, true, &amount)
                                : FindInstGen(owner, z, oper, true, true, &amount);
    return found ? amount : fallback;
}

// --- Zone counts and range caches ---

SInt32 CSoundFont::GetNumPresetZones(SInt32 p) {
    UInt32 first = 0, count = 0;
    // The zone count includes a global zone. The first call for a preset sizes its four cache rows
    // to that count, filled with kUnknown. ReadHydra sized mPresetCache to mNumPresets, and
    // PresetZones has already checked p.
    if (!PresetZones(p, &first, &count)) return 0;
    RangeCache& cache = mPresetCache[static_cast<size_t>(p)];
    if (!cache.made) {
        for (auto& row : cache.rows) row.assign(count, kUnknown);
        cache.made = true;
    }
    return static_cast<SInt32>(count);
}

SInt32 CSoundFont::GetNumInstZones(SInt32 i) {
    UInt32 first = 0, count = 0;
    if (!InstZones(i, &first, &count)) return 0;
    // Same as for presets, on mInstCache, which ReadHydra sized to mNumInsts.
    RangeCache& cache = mInstCache[static_cast<size_t>(i)];
    if (!cache.made) {
        for (auto& row : cache.rows) row.assign(count, kUnknown);
        cache.made = true;
    }
    return static_cast<SInt32>(count);
}

// A range bound: 0..127 from keyRange or velRange (global zone, then zone);
// a low bound of 0 becomes 1, as keys and velocities of a row start at 1.
SInt32 CSoundFont::Range(bool isPreset, SInt32 owner, SInt32 z, RangeKind kind) {
    // The cache row is used only when GetNum...Zones has made it and z is inside it. Otherwise the
    // bound is computed on every call and never stored.
    std::vector<RangeCache>& caches = isPreset ? mPresetCache : mInstCache;
    std::vector<UInt8>* row = nullptr;
    if (owner >= 0 && static_cast<size_t>(owner) < caches.size() && caches[static_cast<size_t>(owner)].made) {
        row = &caches[static_cast<size_t>(owner)].rows[kind];
        if (z < 0 || static_cast<size_t>(z) >= row->size()) row = nullptr;
    }
    if (row != nullptr && (*row)[static_cast<size_t>(z)] < kUnknown) return (*row)[static_cast<size_t>(z)];

    const bool low = kind == kKeyLow || kind == kVelLow;
    const UInt32 oper = kind == kKeyLow || kind == kKeyHigh ? kKeyRange : kVelRange;
    SInt32 bound = low ? 0 : 127;
    SInt16 amount = 0;
    const bool found = isPreset ? FindPresetGen(owner, z, oper, true, true, &amount)
                                : FindInstGen(owner, z, oper, true, true, &amount);
    // Example: amount 0x3C24 gives low 0x24 (36) and high 0x3C (60). A negative amount still
    // yields bytes, because of the 0xFF masks.
    if (found) bound = low ? (amount & 0xFF) : ((amount >> 8) & 0xFF);
    if (bound > 127) bound = 127;  // keys and velocities stop at 127
    // A cached bound is therefore 1..127 and never kUnknown.
    if (low && bound == 0) bound = 1;
    if (row != nullptr) (*row)[static_cast<size_t>(z)] = static_cast<UInt8>(bound);
    return bound;
}

SInt32 CSoundFont::GetPresetZoneKeyLow(SInt32 p, SInt32 z) { return Range(true, p, z, kKeyLow); }
SInt32 CSoundFont::GetPresetZoneKeyHigh(SInt32 p, SInt32 z) { return Range(true, p, z, kKeyHigh); }
SInt32 CSoundFont::GetPresetZoneVelLow(SInt32 p, SInt32 z) { return Range(true, p, z, kVelLow); }
SInt32 CSoundFont::GetPresetZoneVelHigh(SInt32 p, SInt32 z) { return Range(true, p, z, kVelHigh); }
SInt32 CSoundFont::GetInstZoneKeyLow(SInt32 i, SInt32 z) { return Range(false, i, z, kKeyLow); }
SInt32 CSoundFont::GetInstZoneKeyHigh(SInt32 i, SInt32 z) { return Range(false, i, z, kKeyHigh); }
SInt32 CSoundFont::GetInstZoneVelLow(SInt32 i, SInt32 z) { return Range(false, i, z, kVelLow); }
SInt32 CSoundFont::GetInstZoneVelHigh(SInt32 i, SInt32 z) { return Range(false, i, z, kVelHigh); }

// --- Other zone values ---

SInt32 CSoundFont::GetPresetZoneTune(SInt32 p, SInt32 z) const {
    // In cents: coarse semitones times 100 plus fine. Example: coarse 2 and fine -10 give 190.
    return GenOr(true, p, z, kCoarseTune, 0) * 100 + GenOr(true, p, z, kFineTune, 0);
}

SInt32 CSoundFont::GetInstZoneTune(SInt32 i, SInt32 z) const {
    return GenOr(false, i, z, kCoarseTune, 0) * 100 + GenOr(false, i, z, kFineTune, 0);
}

void CSoundFont::ZoneEnvelope(bool isPreset, SInt32 owner, SInt32 z, SFVolEnvelope* env) const {
    // Instrument defaults are -12000 timecents for the times and 0 for sustain and the keynum
    // scalings. Preset zones default every field to 0, since GetPresetSplitVolEnvelope adds them
    // to the instrument's.
    static constexpr SInt32 kInstDefaults[7] = {-12000, -12000, -12000, 0, -12000, 0, 0};
    for (int f = 0; f < 7; ++f) {
        *EnvelopeField(env, f) = GenOr(isPreset, owner, z, kAttackVolEnv + UInt32(f), isPreset ? 0 : kInstDefaults[f]);
    }
}

void CSoundFont::GetPresetZoneVolEnvelope(SInt32 p, SInt32 z, SFVolEnvelope* env) const {
    ZoneEnvelope(true, p, z, env);
}

void CSoundFont::GetInstZoneVolEnvelope(SInt32 i, SInt32 z, SFVolEnvelope* env) const {
    ZoneEnvelope(false, i, z, env);
}

SInt32 CSoundFont::CoarseFine(SInt32 i, SInt32 z, UInt32 coarse, UInt32 fine) const {
    // The coarse generator counts blocks of 32768 words. Example: coarse 1 and fine 10 give 32778.
    return GenOr(false, i, z, coarse, 0) * 32768 + GenOr(false, i, z, fine, 0);
}

SInt32 CSoundFont::GetInstZoneStartOffset(SInt32 i, SInt32 z) const {
    return CoarseFine(i, z, kStartAddrsCoarseOffset, kStartAddrsOffset);
}

SInt32 CSoundFont::GetInstZoneEndOffset(SInt32 i, SInt32 z) const {
    return CoarseFine(i, z, kEndAddrsCoarseOffset, kEndAddrsOffset);
}

SInt32 CSoundFont::GetInstZoneLoopStartOffset(SInt32 i, SInt32 z) const {
    return CoarseFine(i, z, kStartloopAddrsCoarseOffset, kStartloopAddrsOffset);
}

SInt32 CSoundFont::GetInstZoneLoopEndOffset(SInt32 i, SInt32 z) const {
    return CoarseFine(i, z, kEndloopAddrsCoarseOffset, kEndloopAddrsOffset);
}

// --- Splits ---

bool CSoundFont::FindSplit(SInt32 p, SInt32 n, SplitPair* pair) {
    // Walks preset zones in order and, inside each, its instrument's zones in order, counting
    // matching pairs until the n-th. Global zones are skipped, as are preset zones without an
    // instrument generator and instrument zones without a sampleID. Every call restarts from the
    // first zone.
    SInt32 found = 0;
    const SInt32 presetZones = GetNumPresetZones(p);
    UInt32 firstBag = 0, bagCount = 0;
    // When p is out of range, presetZones is 0 and bagCount stays 0, so the loop does not run.
    PresetZones(p, &firstBag, &bagCount);
    const SInt32 firstPresetZone = HasGlobalZone(PresetLevel(), firstBag, bagCount) ? 1 : 0;
    for (SInt32 z = firstPresetZone; z < presetZones; ++z) {
        SInt16 instAmount = 0;
        if (!FindPresetGen(p, z, kInstrument, false, true, &instAmount)) continue;
        // Read as unsigned, so a negative amount becomes 32768 or more and is caught by the check
        // below.
        const SInt32 inst = static_cast<UInt16>(instAmount);
        if (inst >= mNumInsts) continue;  // names an instrument the file does not have
        const SInt32 pKeyLow = GetPresetZoneKeyLow(p, z), pKeyHigh = GetPresetZoneKeyHigh(p, z);
        const SInt32 pVelLow = GetPresetZoneVelLow(p, z), pVelHigh = GetPresetZoneVelHigh(p, z);
        const SInt32 instZones = GetNumInstZones(inst);
        InstZones(inst, &firstBag, &bagCount);
        const SInt32 firstInstZone = HasGlobalZone(InstLevel(), firstBag, bagCount) ? 1 : 0;
        for (SInt32 y = firstInstZone; y < instZones; ++y) {
            SInt16 sampleAmount = 0;
            if (!FindInstGen(inst, y, kSampleID, false, true, &sampleAmount)) continue;
            const SInt32 sample = static_cast<UInt16>(sampleAmount);
            if (sample >= mNumSamples) continue;
            // The overlap is inclusive: preset keys 40..60 and instrument keys 60..80 share key 60
            // and make a split.
            const bool velocities = pVelHigh >= GetInstZoneVelLow(inst, y) && pVelLow <= GetInstZoneVelHigh(inst, y);
            const bool keys = pKeyLow <= GetInstZoneKeyHigh(inst, y) && pKeyHigh >= GetInstZoneKeyLow(inst, y);
            if (!velocities || !keys) continue;
            if (found++ == n) {
                *pair = SplitPair{z, inst, y, sample};
                return true;
            }
        }
    }
    return false;
}

SInt32 CSoundFont::GetPresetNumSplits(SInt32 p) {
    // Asks for split 0, 1, 2 and so on until FindSplit fails. Each ask walks the zones again.
    SInt32 count = 0;
    SplitPair pair;
    while (FindSplit(p, count, &pair)) ++count;
    return count;
}

SInt32 CSoundFont::GetPresetSplitSample(SInt32 p, SInt32 n) {
    SplitPair pair;
    return FindSplit(p, n, &pair) ? pair.sample : -1;
}

// The overlap of the two zones' ranges: the larger low bound, the smaller high bound.
SInt32 CSoundFont::SplitBound(SInt32 p, SInt32 n, RangeKind kind) {
    SplitPair s;
    if (!FindSplit(p, n, &s)) return 0;
    const SInt32 a = Range(true, p, s.presetZone, kind), b = Range(false, s.inst, s.instZone, kind);
    const bool low = kind == kKeyLow || kind == kVelLow;
    // A low bound takes the larger value and a high bound the smaller. Example: preset keys 40..60
    // and instrument keys 50..80 give 50..60.
    return low == (a > b) ? a : b;
}

SInt32 CSoundFont::GetPresetSplitKeyLow(SInt32 p, SInt32 n) { return SplitBound(p, n, kKeyLow); }
SInt32 CSoundFont::GetPresetSplitKeyHigh(SInt32 p, SInt32 n) { return SplitBound(p, n, kKeyHigh); }
SInt32 CSoundFont::GetPresetSplitVelLow(SInt32 p, SInt32 n) { return SplitBound(p, n, kVelLow); }
SInt32 CSoundFont::GetPresetSplitVelHigh(SInt32 p, SInt32 n) { return SplitBound(p, n, kVelHigh); }

SInt32 CSoundFont::GetPresetSplitRootKey(SInt32 p, SInt32 n) {
    SplitPair s;
    SInt16 amount = 0;
    // Answers -1 when there is no split or no overriding root key. The low byte is read as signed,
    // so 0..127 stays as it is.
    if (!FindSplit(p, n, &s) || !FindInstGen(s.inst, s.instZone, kOverridingRootKey, true, true, &amount)) return -1;
    return static_cast<SInt8>(amount & 0xFF);
}

SInt32 CSoundFont::GetPresetSplitTune(SInt32 p, SInt32 n) {
    SplitPair s;
    if (!FindSplit(p, n, &s)) return 0;
    return GetPresetZoneTune(p, s.presetZone) + GetInstZoneTune(s.inst, s.instZone);
}

SInt32 CSoundFont::GetPresetSplitPan(SInt32 p, SInt32 n) {
    SplitPair s;
    if (!FindSplit(p, n, &s)) return 0;
    // The preset zone's pan is added to the instrument zone's pan.
    return GenOr(true, p, s.presetZone, kPan, 0) + GenOr(false, s.inst, s.instZone, kPan, 0);
}

SInt32 CSoundFont::GetPresetSplitAttenuation(SInt32 p, SInt32 n) {
    SplitPair s;
    if (!FindSplit(p, n, &s)) return 0;
    const SInt32 sum = GenOr(true, p, s.presetZone, kInitialAttenuation, 0) +
                       GenOr(false, s.inst, s.instZone, kInitialAttenuation, 0);
    // The summed attenuation is clamped to 0..kMaxAttenuation.
    return sum < 0 ? 0 : sum > kMaxAttenuation ? kMaxAttenuation : sum;
}

Boolean CSoundFont::GetPresetSplitLoopOn(SInt32 p, SInt32 n) {
    SplitPair s;
    if (!FindSplit(p, n, &s)) return false;
    // Only the low two bits count: modes 1 and 3 loop, 0 and 2 do not.
    const SInt32 modes = GenOr(false, s.inst, s.instZone, kSampleModes, 0) & 3;
    return modes == 1 || modes == 3;
}

SInt32 CSoundFont::GetPresetSplitStartOffset(SInt32 p, SInt32 n) {
    SplitPair s;
    return FindSplit(p, n, &s) ? GetInstZoneStartOffset(s.inst, s.instZone) : 0;
}

SInt32 CSoundFont::GetPresetSplitEndOffset(SInt32 p, SInt32 n) {
    SplitPair s;
    return FindSplit(p, n, &s) ? GetInstZoneEndOffset(s.inst, s.instZone) : 0;
}

SInt32 CSoundFont::GetPresetSplitLoopStartOffset(SInt32 p, SInt32 n) {
    SplitPair s;
    return FindSplit(p, n, &s) ? GetInstZoneLoopStartOffset(s.inst, s.instZone) : 0;
}

SInt32 CSoundFont::GetPresetSplitLoopEndOffset(SInt32 p, SInt32 n) {
    SplitPair s;
    return FindSplit(p, n, &s) ? GetInstZoneLoopEndOffset(s.inst, s.instZone) : 0;
}

void CSoundFont::GetPresetSplitVolEnvelope(SInt32 p, SInt32 n, SFVolEnvelope* env) {
    SplitPair s;
    if (!FindSplit(p, n, &s)) return;
    SFVolEnvelope preset{}, inst{};
    GetPresetZoneVolEnvelope(p, s.presetZone, &preset);
    GetInstZoneVolEnvelope(s.inst, s.instZone, &inst);
    // Each field is the preset zone's value plus the instrument zone's value. When there is no
    // split, env is left untouched.
    for (int f = 0; f < 7; ++f) *EnvelopeField(env, f) = *EnvelopeField(&preset, f) + *EnvelopeField(&inst, f);
}
