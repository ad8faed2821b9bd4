#include "model/SampleFileCheck.h"

#include "foundation/samplefiles/CAIFF.h"
#include "foundation/samplefiles/CSDII.h"
#include "foundation/samplefiles/CWave.h"
#include "foundation/samplefiles/QuietReader.h"
#include "model/DRInst.h"

namespace {

bool AIFFLoads(const FSSpec& file) {
    QuietReader<CAIFF> aiff(file);
    UInt32 form = 0, frames = 0, compression = 0;
    SInt16 channels = 0, bits = 0;
    return aiff.GetFormatType(&form) == noErr && (form == FourCC("AIFF") || form == FourCC("AIFC")) &&
           aiff.GetChannels(&channels) == noErr && channels >= 1 && aiff.GetFrames(&frames) == noErr &&
           frames >= 1 && aiff.GetSampleBits(&bits) == noErr && IsLoadableSampleBits(bits) &&
           aiff.GetCompression(&compression) == noErr && IsLoadableAIFFCompression(compression);
}

bool WaveLoads(const FSSpec& file) {
    QuietReader<CWave> wave(file);
    return wave.CheckFile() == noErr && wave.ReadFmt() == noErr && wave.IsPCM() && wave.GetChannels() >= 1 &&
           IsLoadableSampleBits(wave.GetSampleBits()) && wave.GetFrames() >= 1;
}

// The Sound Designer II reader speaks only of a resource fork it found; a
// file without one (or without the channel count) is asked nothing more.
bool SDIILoads(const FSSpec& file) {
    CSDII sdii(file);
    SInt16 channels = 0, bits = 0;
    UInt32 frames = 0;
    return sdii.GetChannels(&channels) == noErr && channels >= 1 && sdii.GetSampleBits(&bits) == noErr &&
           IsLoadableSampleBits(bits) && sdii.GetFrames(&frames) == noErr && frames >= 1;
}

}  // namespace

bool IsLoadableSampleBits(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

bool IsLoadableAIFFCompression(UInt32 compression) {
    return compression == FourCC("NONE") || compression == FourCC("twos") || compression == FourCC("in24") ||
           compression == FourCC("in32") || compression == FourCC("raw ");
}

bool SampleFileLoads(const FSSpec& file, SInt16 kind) {
    switch (kind) {
        case kResNumAIFF: return AIFFLoads(file);
        case kResNumSDII: return SDIILoads(file);
        case kResNumWAVE: return WaveLoads(file);
        default: return false;
    }
}
