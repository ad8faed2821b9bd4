// SoundFont 2 files, read only (application only): the file check, the sample
// data ('smpl' in the 'sdta' list), and the hydra ('pdta': preset, instrument
// and sample headers with their bags and generators) in arrays in memory.
//
// Each preset is also presented as a flat list of splits: one split for each
// pair of a preset zone and a zone of that zone's instrument whose key and
// velocity ranges overlap (CSoundFontZones.cpp).
//
// Every index taken from the file (bag, generator, instrument and sample
// numbers) is checked against the arrays read: a zone whose bags or
// generators lie outside them has no generators, and a zone that names an
// instrument or sample that does not exist makes no split. Index arguments of
// the getters are checked too (out of range answers as "no such thing").
#pragma once

#include <vector>

#include "foundation/samplefiles/CRIFF.h"

struct sfPresetHeader {
    UInt8 name[20];
    UInt16 preset;
    UInt16 bank;
    UInt16 presetBagNdx;
    UInt32 library;
    UInt32 genre;
    UInt32 morphology;
};

struct sfBag {
    UInt16 genNdx;
    UInt16 modNdx;
};

struct sfGen {
    UInt32 oper;
    SInt16 amount;  // a range: low value in the less significant byte
};

struct sfInst {
    UInt8 name[20];
    UInt16 instBagNdx;
};

struct sfSample {
    UInt8 name[20];
    UInt32 start;
    UInt32 end;
    UInt32 startLoop;
    UInt32 endLoop;
    UInt32 sampleRate;
    UInt8 originalPitch;
    SInt8 pitchCorrection;
    UInt16 sampleLink;
    UInt32 sampleType;
};

// Volume envelope generators: timecents, sustain in centibels.
struct SFVolEnvelope {
    SInt32 attack;
    SInt32 hold;
    SInt32 decay;
    SInt32 sustain;
    SInt32 release;
    SInt32 keynumToHold;
    SInt32 keynumToDecay;
};

class CSoundFont : public CRIFF {
public:
    explicit CSoundFont(const FSSpec& spec, SampleFileFailures::Receiver failures = kKeepFailures);
    ~CSoundFont() override;

    OSErr CheckFile() override;
    OSErr ReadHydra();
    OSErr GetSampleDataOffset(UInt32* offset);
    OSErr FindListSubChunk(UInt32 listType);

    // Words of 'smpl' that the file holds (known after GetSampleDataOffset).
    UInt32 GetSampleDataWords() const { return mSampleWords; }

    SInt32 GetNumPresets() const { return mNumPresets; }
    SInt32 GetNumSamples() const { return mNumSamples; }
    SInt32 GetNumInstruments() const { return mNumInsts; }

    // --- Per sample (1-based word positions, see each) ---
    SInt32 GetSampleStart(SInt32 s) const;      // start + 1
    SInt32 GetSampleEnd(SInt32 s) const;        // end + 1
    SInt32 GetSampleLoopStart(SInt32 s) const;  // startLoop - start + 1
    SInt32 GetSampleLoopEnd(SInt32 s) const;    // endLoop - start
    UInt32 GetSampleRate(SInt32 s) const;
    UInt8 GetOriginalPitch(SInt32 s) const;
    SInt8 GetPitchCorrection(SInt32 s) const;
    void GetSampleName(SInt32 s, Str255 name) const;

    // --- Per preset ---
    void GetPresetName(SInt32 p, Str255 name) const;
    UInt16 GetPresetNumber(SInt32 p) const;
    UInt16 GetPresetBank(SInt32 p) const;

    // --- Zones (CSoundFontZones.cpp); z counts from the first zone ---
    SInt32 GetNumPresetZones(SInt32 p);
    SInt32 GetNumInstZones(SInt32 i);
    SInt32 GetPresetZoneKeyLow(SInt32 p, SInt32 z);
    SInt32 GetPresetZoneKeyHigh(SInt32 p, SInt32 z);
    SInt32 GetPresetZoneVelLow(SInt32 p, SInt32 z);
    SInt32 GetPresetZoneVelHigh(SInt32 p, SInt32 z);
    SInt32 GetInstZoneKeyLow(SInt32 i, SInt32 z);
    SInt32 GetInstZoneKeyHigh(SInt32 i, SInt32 z);
    SInt32 GetInstZoneVelLow(SInt32 i, SInt32 z);
    SInt32 GetInstZoneVelHigh(SInt32 i, SInt32 z);
    SInt32 GetPresetZoneTune(SInt32 p, SInt32 z) const;
    SInt32 GetInstZoneTune(SInt32 i, SInt32 z) const;
    void GetPresetZoneVolEnvelope(SInt32 p, SInt32 z, SFVolEnvelope* env) const;
    void GetInstZoneVolEnvelope(SInt32 i, SInt32 z, SFVolEnvelope* env) const;
    SInt32 GetInstZoneStartOffset(SInt32 i, SInt32 z) const;
    SInt32 GetInstZoneEndOffset(SInt32 i, SInt32 z) const;
    SInt32 GetInstZoneLoopStartOffset(SInt32 i, SInt32 z) const;
    SInt32 GetInstZoneLoopEndOffset(SInt32 i, SInt32 z) const;

    // --- Splits ---
    SInt32 GetPresetNumSplits(SInt32 p);
    SInt32 GetPresetSplitSample(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitKeyLow(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitKeyHigh(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitVelLow(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitVelHigh(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitRootKey(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitTune(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitPan(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitAttenuation(SInt32 p, SInt32 n);
    Boolean GetPresetSplitLoopOn(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitStartOffset(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitEndOffset(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitLoopStartOffset(SInt32 p, SInt32 n);
    SInt32 GetPresetSplitLoopEndOffset(SInt32 p, SInt32 n);
    void GetPresetSplitVolEnvelope(SInt32 p, SInt32 n, SFVolEnvelope* env);

private:
    // The generators of one zone with its global zone's in front, as a range
    // of indexes into a generator array.
    struct GenRange {
        UInt32 first = 0;
        UInt32 end = 0;
    };
    // One level (preset or instrument) of the hydra, as the zone code walks it.
    struct Level {
        const std::vector<sfBag>* bags;
        const std::vector<sfGen>* gens;
        UInt32 bagCount;
        UInt32 genCount;
        UInt32 terminalGen;  // the generator that ends a non-global zone (41 or 53)
    };
    // The four range caches of a preset or an instrument: one row per zone.
    struct RangeCache {
        std::vector<UInt8> rows[4];  // key low, key high, vel low, vel high; 255 not yet known
        bool made = false;           // made by GetNumPresetZones / GetNumInstZones
    };
    enum RangeKind { kKeyLow, kKeyHigh, kVelLow, kVelHigh };

    // A split's preset zone and instrument zone.
    struct SplitPair {
        SInt32 presetZone = -1;
        SInt32 inst = -1;
        SInt32 instZone = -1;
        SInt32 sample = -1;
    };

    OSErr ParseSubChunk(OSType id, const UInt8* data, UInt32 size);
    UInt16 Load16(const UInt8* p) const;
    UInt32 Load32(const UInt8* p) const;
    static void MakeName(const UInt8* stored, Str255 name);

    Level PresetLevel() const;
    Level InstLevel() const;
    // First bag of the owner's zones and the zone count (0 for indexes that
    // lie outside the bag array).
    bool ZoneBags(const Level& level, UInt32 firstBag, UInt32 nextFirstBag, UInt32* first,
                  UInt32* count) const;
    bool PresetZones(SInt32 p, UInt32* firstBag, UInt32* count) const;
    bool InstZones(SInt32 i, UInt32* firstBag, UInt32* count) const;
    GenRange BagGens(const Level& level, UInt32 bag) const;
    bool HasGlobalZone(const Level& level, UInt32 firstBag, UInt32 count) const;
    // The last amount of generator oper in the global zone, then in zone z;
    // false when neither has it. useGlobal and useZone choose which are read.
    bool FindGen(const Level& level, UInt32 firstBag, UInt32 count, SInt32 z, UInt32 oper,
                 bool useGlobal, bool useZone, SInt16* amount) const;
    bool FindPresetGen(SInt32 p, SInt32 z, UInt32 oper, bool useGlobal, bool useZone, SInt16* amount) const;
    bool FindInstGen(SInt32 i, SInt32 z, UInt32 oper, bool useGlobal, bool useZone, SInt16* amount) const;
    SInt32 GenOr(bool isPreset, SInt32 owner, SInt32 z, UInt32 oper, SInt32 fallback) const;
    SInt32 Range(bool isPreset, SInt32 owner, SInt32 z, RangeKind kind);
    SInt32 SplitBound(SInt32 p, SInt32 n, RangeKind kind);
    SInt32 CoarseFine(SInt32 i, SInt32 z, UInt32 coarse, UInt32 fine) const;
    void ZoneEnvelope(bool isPreset, SInt32 owner, SInt32 z, SFVolEnvelope* env) const;
    // The n-th split of preset p; false when there is none.
    bool FindSplit(SInt32 p, SInt32 n, SplitPair* pair);

    SInt32 mNumPresets = 0;
    std::vector<sfPresetHeader> mPresets;
    SInt32 mNumPresetBags = 0;
    std::vector<sfBag> mPresetBags;
    SInt32 mNumInsts = 0;
    std::vector<sfInst> mInsts;
    SInt32 mNumInstBags = 0;
    std::vector<sfBag> mInstBags;
    SInt32 mNumInstGens = 0;
    std::vector<sfGen> mInstGens;
    SInt32 mNumPresetGens = 0;
    std::vector<sfGen> mPresetGens;
    SInt32 mNumSamples = 0;
    std::vector<sfSample> mSamples;

    std::vector<RangeCache> mPresetCache;  // one per preset, made by ReadHydra
    std::vector<RangeCache> mInstCache;    // one per instrument
    bool mCachesMade = false;
    UInt32 mSampleWords = 0;
};
