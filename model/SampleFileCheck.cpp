/*
 * Gathers the rules the sample loaders share: sample widths, channel counts, rates, data size and
 * AIFC encodings. It also holds a pre-check, SampleFileLoads, that dispatches on row kind to a
 * probe for each format. The AIFF and WAVE probes build their readers without a failure receiver.
 * The Sound Designer II probe passes ShowSampleFileFailure. Each probe chains its header queries
 * with &&, so the first query or rule that fails ends it with false.
 */
#include "model/SampleFileCheck.h"

#include <cmath>

#include "foundation/samplefiles/CAIFF.h"
#include "foundation/samplefiles/CSDII.h"
#include "foundation/samplefiles/CWave.h"
#include "model/DRInst.h"
#include "model/SampleConvert.h"
#include "model/SampleFileAlerts.h"
#include "platform/carbon/MacMemory.h"

namespace {

bool AIFFLoads(const FSSpec& file) {
    CAIFF aiff(file);  // asked quietly: the caller says what is wrong
    UInt32 form = 0, frames = 0, compression = 0;
    SInt16 channels = 0, bits = 0;
    // Each getter runs only if the ones before it succeeded. A file of zero frames is refused.
    return aiff.GetFormatType(&form) == noErr && (form == FourCC("AIFF") || form == FourCC("AIFC")) &&
           aiff.GetChannels(&channels) == noErr && IsLoadableChannelCount(channels) && aiff.GetFrames(&frames) == noErr &&
           frames >= 1 && aiff.GetSampleBits(&bits) == noErr && IsLoadableSampleBits(bits) &&
           aiff.GetCompression(&compression) == noErr && IsLoadableAIFFCompression(compression);
}

bool WaveLoads(const FSSpec& file) {
    CWave wave(file);  // asked quietly: the caller says what is wrong
    return wave.CheckFile() == noErr && wave.ReadFmt() == noErr && wave.IsPCM() && IsLoadableChannelCount(wave.GetChannels()) &&
           IsLoadableSampleBits(wave.GetSampleBits()) && wave.GetFrames() >= 1;
}

// The Sound Designer II reader speaks only of a resource fork it found; a
// file without one (or without the channel count) is asked nothing more.
bool SDIILoads(const FSSpec& file) {
    CSDII sdii(file, ShowSampleFileFailure);
    SInt16 channels = 0, bits = 0;
    UInt32 frames = 0;
    return sdii.GetChannels(&channels) == noErr && IsLoadableChannelCount(channels) && sdii.GetSampleBits(&bits) == noErr &&
           IsLoadableSampleBits(bits) && sdii.GetFrames(&frames) == noErr && frames >= 1;
}

}  // namespace

LFileTypeList SampleFileTypes() {
    return LFileTypeList{FourCC("AIFF"), FourCC("AIFC"), FourCC("WAVE"), FourCC("Sd2f")};
}

// Only whole-byte widths, so bits / 8 gives 1 to 4 bytes per sample.
bool IsLoadableSampleBits(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Zero and negative counts are refused, as is anything above kMaxSampleChannels.
bool IsLoadableChannelCount(long channels) { return channels >= 1 && channels <= kMaxSampleChannels; }

// isfinite is needed because an infinite rate would pass rate > 0.
bool IsUsableSampleRate(double rate) { return std::isfinite(rate) && rate > 0; }

bool SampleDataFits(UInt64 frames, long channels, int bytesPerSample) {
    // This also keeps frameBytes from being 0 in the division below.
    if (channels < 1 || bytesPerSample < 1) return true;  // nothing to hold
    const UInt64 frameBytes = UInt64(channels) * UInt64(bytesPerSample);
    // Dividing instead of multiplying avoids overflow. With 2 channels of 3 bytes, frameBytes is
    // 6, and up to (kLargestHandle - 4) / 6 frames fit.
    return frames <= (kLargestHandle - samples::kLeadBytes) / frameBytes;
}

bool IsLoadableAIFFCompression(UInt32 compression) {
    return compression == FourCC("NONE") || compression == FourCC("twos") || compression == FourCC("in24") ||
           compression == FourCC("in32") || compression == FourCC("raw ") || compression == FourCC("sowt");
}

// Every encoding but 'sowt' counts as big-endian, 'raw ' included.
bool IsBigEndianAIFFCompression(UInt32 compression) { return compression != FourCC("sowt"); }

bool SampleFileLoads(const FSSpec& file, SInt16 kind) {
    switch (kind) {
        case kResNumAIFF: return AIFFLoads(file);
        case kResNumSDII: return SDIILoads(file);
        case kResNumWAVE: return WaveLoads(file);
        // Any other kind, such as a 'snd ' resource number, returns false.
        default: return false;
    }
}
