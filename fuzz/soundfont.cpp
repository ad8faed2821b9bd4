// LIBS: dorvu_samplefiles dorvu_host_headless
// The SoundFont 2 reader: any bytes give answers or the reader's own failure,
// never a read outside the file or the hydra's arrays, whatever indexes the
// bags and generators hold.
#include <cstdint>
#include <cstdlib>

#include "SampleFileFuzz.h"
#include "foundation/samplefiles/CSoundFont.h"

namespace {

// Bounds the work on a huge hydra; every getter still runs on what is walked.
constexpr SInt32 kPresetsWalked = 32;
// Caps the splits walked per preset and the zones walked per instrument, as kPresetsWalked caps
// presets and instruments.
constexpr SInt32 kSplitsWalked = 64;

// Asks every split getter for preset p, with n running one past the split count so the index just
// out of range is asked too. The aborts hold the reader to a sample index from -1 to
// GetNumSamples() - 1, keys within 0..127 and attenuation within 0..1440. The sample getters then
// take s as returned, -1 included.
void QuerySplits(CSoundFont& sf, SInt32 p) {
    const SInt32 splits = sf.GetPresetNumSplits(p);
    for (SInt32 n = 0; n <= splits && n < kSplitsWalked; ++n) {
        const SInt32 s = sf.GetPresetSplitSample(p, n);
        if (s < -1 || s >= sf.GetNumSamples()) std::abort();
        const SInt32 keyLow = sf.GetPresetSplitKeyLow(p, n), keyHigh = sf.GetPresetSplitKeyHigh(p, n);
        if (keyLow < 0 || keyHigh > 127) std::abort();
        sf.GetPresetSplitVelLow(p, n);
        sf.GetPresetSplitVelHigh(p, n);
        sf.GetPresetSplitRootKey(p, n);
        sf.GetPresetSplitTune(p, n);
        sf.GetPresetSplitPan(p, n);
        const SInt32 attenuation = sf.GetPresetSplitAttenuation(p, n);
        if (attenuation < 0 || attenuation > 1440) std::abort();
        sf.GetPresetSplitLoopOn(p, n);
        sf.GetPresetSplitStartOffset(p, n);
        sf.GetPresetSplitEndOffset(p, n);
        sf.GetPresetSplitLoopStartOffset(p, n);
        sf.GetPresetSplitLoopEndOffset(p, n);
        SFVolEnvelope env{};
        sf.GetPresetSplitVolEnvelope(p, n, &env);
        Str255 name;
        sf.GetSampleName(s, name);
        sf.GetSampleStart(s);
        sf.GetSampleEnd(s);
        sf.GetSampleLoopStart(s);
        sf.GetSampleLoopEnd(s);
        sf.GetSampleRate(s);
        sf.GetOriginalPitch(s);
        sf.GetPitchCorrection(s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FSSpec spec = fuzzfiles::WriteFile("f.sf2", data, size);
    CSoundFont sf(spec);
    // No getter runs until both the file check and the hydra read succeed.
    if (sf.CheckFile() != noErr || sf.ReadHydra() != noErr) return 0;
    UInt32 offset = 0;
    // Each sample data word takes 2 bytes, so offset plus twice the word count must lie within the
    // input. The sum is taken in 64 bits so that it cannot wrap.
    if (sf.GetSampleDataOffset(&offset) == noErr && UInt64(offset) + 2 * UInt64(sf.GetSampleDataWords()) > size) {
        std::abort();
    }
    // p starts at -1 and reaches the preset count, so the indexes just below and just past the
    // valid range are both asked; with 3 presets, p is -1, 0, 1, 2, 3.
    for (SInt32 p = -1; p <= sf.GetNumPresets() && p < kPresetsWalked; ++p) {
        Str255 name;
        sf.GetPresetName(p, name);
        sf.GetPresetNumber(p);
        sf.GetPresetBank(p);
        QuerySplits(sf, p);
    }
    // Instruments and zones are walked only within their counts, with no range checks on what the
    // getters return.
    for (SInt32 i = 0; i < sf.GetNumInstruments() && i < kPresetsWalked; ++i) {
        const SInt32 zones = sf.GetNumInstZones(i);
        for (SInt32 z = 0; z < zones && z < kSplitsWalked; ++z) {
            sf.GetInstZoneKeyLow(i, z);
            sf.GetInstZoneTune(i, z);
            sf.GetInstZoneStartOffset(i, z);
            SFVolEnvelope env{};
            sf.GetInstZoneVolEnvelope(i, z, &env);
        }
    }
    return 0;
}
