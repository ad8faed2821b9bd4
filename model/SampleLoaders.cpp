// Reading a row's sample in the engine's form: AIFF/AIFC, Sound Designer II,
// WAVE and 'snd ' resources, each made native (little-endian) and signed, in
// a block with four lead bytes in front of the first sample.
#include <algorithm>
#include <cstring>

#include "engine/SampleStore.h"
#include "foundation/samplefiles/CAIFF.h"
#include "foundation/samplefiles/CSDII.h"
#include "foundation/samplefiles/CWave.h"
#include "foundation/samplefiles/SoundHeader.h"
#include "foundation/windows/CError.h"
#include "model/DRInst.h"
#include "model/SampleConvert.h"
#include "model/SampleFileAlerts.h"
#include "model/SampleFileCheck.h"
#include "model/SampleMessages.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/Sound.h"

void ReportSampleOutOfMemory(const FSSpec& file) {
    // Memory here is what the system can give the process, or a limit it
    // was started under (ulimit -v); there is no setting of its own.
#if DORVU_APP
    CError::DoError("Out of memory: Dorvu could not load the sample"_p, file.name,
                    ". Close other programs or documents to free memory, or turn on \u201CStream long samples "
                    "from disk\u201D in Dorvu > Preferences; if Dorvu was started under a memory limit "
                    "(ulimit -v), raise it."_p);
#else
    CError::DoError("Out of memory: Dorvu could not load the sample"_p, file.name,
                    ". Close other programs or plug-ins to free memory, or turn on streaming from disk in "
                    "Dorvu's editor; if the host was started under a memory limit (ulimit -v), raise it."_p);
#endif
}

namespace {

// A root key as a MIDI key; anything that is none gives 60.
SInt16 RootOr60(SInt32 key) { return key >= 0 && key <= 127 ? static_cast<SInt16>(key) : 60; }

UInt32 Min(UInt32 a, UInt32 b) { return a < b ? a : b; }

// False, after one message that names the file and what is wrong, when no
// voice could play the sample as its header describes it.
bool FactsPlayable(const TSampleFacts& facts, long channels, ConstStr255Param name) {
    if (channels < 1) {
        CError::DoError("This sample file has no channels:"_p, name);
    } else if (!IsLoadableChannelCount(channels)) {
        CError::DoError("This sample file has more channels than Dorvu can play (127 at most):"_p, name);
    } else if (!IsUsableSampleRate(facts.rate)) {
        CError::DoError("This sample file gives no usable sample rate:"_p, name);
    } else if (!SampleDataFits(facts.frames, channels, facts.bytesPerSample)) {
        CError::DoError("This sample is too large for Dorvu to hold in memory (2 GB at most):"_p, name);
    } else {
        return true;
    }
    return false;
}

// Frames are read and converted this many bytes at a time, while they are
// in the cache: a whole number of samples of every width.
constexpr std::size_t kFillChunkBytes = std::size_t(3) << 16;

// Reads a block's frames from a data fork, from dataStart on, and makes them
// the engine's. Runs on the store's helper threads: File Manager calls only,
// no messages (the loading thread tells of a failure).
bool FillFrames(const FSSpec& file, UInt64 dataStart, int width, bool bigEndian, bool offsetBinary, Handle block) {
    SInt16 refNum = 0;
    if (FSpOpenDF(&file, fsRdPerm, &refNum) != noErr) return false;
    UInt8* const frames = reinterpret_cast<UInt8*>(*block) + samples::kLeadBytes;
    const std::size_t total = static_cast<std::size_t>(GetHandleSize(block)) - samples::kLeadBytes;
    bool ok = SetFPos64(refNum, dataStart) == noErr;
    for (std::size_t done = 0; ok && done < total;) {
        const std::size_t chunk = std::min(total - done, kFillChunkBytes);
        SInt32 count = static_cast<SInt32>(chunk);
        ok = FSRead(refNum, &count, frames + done) == noErr && static_cast<std::size_t>(count) == chunk;
        if (ok) samples::ConvertSamples(frames + done, chunk, width, bigEndian, offsetBinary);
        done += chunk;
    }
    FSClose(refNum);
    if (ok) samples::FillLead(block);
    return ok;
}

// Where a sample's frames lie in its data fork, for a read left to the
// store's helper threads; frames of other files are read at once.
struct FramesAt {
    bool deferred = false;
    UInt64 dataStart = 0;
};

// Reads every channel of the sample's frames from a sample file, makes them
// native and signed, and hands them over in block. A deferred read leaves
// the block and the frames to the store's helper threads (block.fill). The odd cases (no frames, a block too large) are read at
// once, so that the reader says what is wrong with them.
template <class SampleFile>
bool ReadBlock(SampleFile& file, const FSSpec& spec, TSampleBlock& block, bool bigEndian, bool offsetBinary,
               const FramesAt& at) {
    const TSampleFacts& facts = block.facts;
    const UInt64 bytes = UInt64(facts.frames) * UInt64(facts.channels > 0 ? facts.channels : 0) * facts.bytesPerSample;
    if (at.deferred && bytes > 0 && bytes <= kLargestHandle - samples::kLeadBytes) {
        // The helper that reads the frames makes the block as well.
        block.blockBytes = static_cast<Size>(bytes + samples::kLeadBytes);
        const int width = facts.bytesPerSample;
        block.fill = [spec, dataStart = at.dataStart, width, bigEndian, offsetBinary](Handle h) {
            return FillFrames(spec, dataStart, width, bigEndian, offsetBinary, h);
        };
        return true;
    }
    Handle data = nullptr;
    if (file.GetSampleData(&data, 1, facts.channels, 1, facts.frames, samples::kLeadBytes) != noErr ||
        data == nullptr) {
        return false;  // the sample-file class has said why
    }
    samples::MakeEngineBlock(data, facts.bytesPerSample, bigEndian, offsetBinary);
    HLockHi(data);
    block.block = data;
    return true;
}

// Keeps the resource fork of a sample file open for a scope, its file current.
class SoundFileScope {
public:
    explicit SoundFileScope(const FSSpec& file) : mPrevious(CurResFile()) {
        mRefNum = FSpOpenResFile(&file, fsRdPerm);
        if (mRefNum != -1) UseResFile(mRefNum);
    }
    ~SoundFileScope() {
        if (mRefNum != -1) CloseResFile(mRefNum);
        UseResFile(mPrevious);
    }
    SoundFileScope(const SoundFileScope&) = delete;
    SoundFileScope& operator=(const SoundFileScope&) = delete;
    bool IsOpen() const { return mRefNum != -1; }

private:
    SInt16 mPrevious;
    SInt16 mRefNum;
};

}  // namespace

Boolean DRInst::ReadSample(SInt16 resNum, const FSSpec& file, UInt32 maxFrames, TSampleBlock& block,
                           Boolean deferFrames) {
    switch (resNum) {
        case kResNumAIFF: return ReadAIFF(file, maxFrames, block, deferFrames);
        case kResNumSDII: return ReadSDII(file, maxFrames, block, deferFrames);
        case kResNumWAVE: return ReadWAVE(file, maxFrames, block, deferFrames);
        case kResNumNone: return false;
        default: return ReadSndResource(resNum, file, maxFrames, block);
    }
}

Boolean DRInst::ReadAIFF(const FSSpec& file, UInt32 maxFrames, TSampleBlock& block, Boolean deferFrames) {
    CAIFF aiff(file, ShowSampleFileFailure);
    SInt16 channels = 0, bits = 0;
    UInt32 total = 0, compression = 0;
    Float80 rate;
    ThrowIfOSErr_(aiff.GetChannels(&channels));
    ThrowIfOSErr_(aiff.GetFrames(&total));
    ThrowIfOSErr_(aiff.GetSampleBits(&bits));
    ThrowIfOSErr_(aiff.GetSampleRate(&rate));
    ThrowIfOSErr_(aiff.GetCompression(&compression));
    SInt8 note = -1;
    aiff.GetMIDIPitch(&note);  // a file without an instrument chunk has no root key
    TSampleFacts& facts = block.facts;
    aiff.GetLoop(&facts.loopStart, &facts.loopEnd);

    if (!IsLoadableSampleBits(bits)) {
        CError::DoError("Unsupported sample bit size in file "_p, file.name);
        return false;
    }
    const bool offsetBinary = compression == FourCC("raw ");
    if (!IsLoadableAIFFCompression(compression)) {
        CError::DoError("Unsupported encoding in file "_p, file.name);
        return false;
    }
    facts.bytesPerSample = bits / 8;
    facts.channels = channels;
    facts.frames = Min(total, maxFrames);
    facts.rate = static_cast<float>(Float80ToDouble(rate));
    facts.rootKey = RootOr60(static_cast<UInt8>(note));
    facts.totalFrames = total;
    if (!FactsPlayable(facts, channels, file.name)) return false;
    FramesAt at;
    at.deferred = deferFrames && facts.frames > 0 && aiff.GetDataOffset(&at.dataStart) == noErr;
    return ReadBlock(aiff, file, block, IsBigEndianAIFFCompression(compression), offsetBinary, at);
}

Boolean DRInst::ReadSDII(const FSSpec& file, UInt32 maxFrames, TSampleBlock& block, Boolean deferFrames) {
    CSDII sdii(file, ShowSampleFileFailure);
    CSDII::HeldFork fork(sdii, fsRdPerm);  // its resources read once for all the questions
    SInt16 channels = 0, bits = 0;
    UInt32 total = 0;
    double rate = 0;
    ThrowIfOSErr_(sdii.GetSampleBits(&bits));
    ThrowIfOSErr_(sdii.GetChannels(&channels));
    ThrowIfOSErr_(sdii.GetSampleRate(&rate));
    ThrowIfOSErr_(sdii.GetFrames(&total));
    TSampleFacts& facts = block.facts;
    sdii.GetLoop(&facts.loopStart, &facts.loopEnd);
    if (!IsLoadableSampleBits(bits)) {
        CError::DoError("Unsupported sample bit size in file "_p, file.name);
        return false;
    }
    facts.bytesPerSample = bits / 8;
    facts.channels = channels;
    facts.frames = Min(total, maxFrames);
    facts.rate = static_cast<float>(rate);
    facts.rootKey = 60;
    facts.totalFrames = total;
    if (!FactsPlayable(facts, channels, file.name)) return false;
    return ReadBlock(sdii, file, block, sdii.bigEndianData, false, FramesAt{deferFrames != 0, 0});
}

Boolean DRInst::ReadWAVE(const FSSpec& file, UInt32 maxFrames, TSampleBlock& block, Boolean deferFrames) {
    CWave wave(file, ShowSampleFileFailure);
    if (wave.CheckFile() != noErr) {
        CError::DoError("Error in file "_p, file.name);
        return false;
    }
    wave.ReadFmt();
    if (!wave.IsPCM()) {
        CError::DoError("Unsupported encoding (codec) in file "_p, file.name);
        return false;
    }
    const int bits = wave.GetSampleBits();
    if (!IsLoadableSampleBits(bits)) {
        CError::DoError("Unsupported sample bit size in file "_p, file.name);
        return false;
    }
    const int channels = wave.GetChannels();
    const UInt32 total = wave.GetFrames();
    TSampleFacts& facts = block.facts;
    wave.GetLoop(&facts.loopStart, &facts.loopEnd);
    facts.bytesPerSample = bits / 8;
    facts.channels = channels;
    facts.frames = Min(total, maxFrames);
    facts.rate = static_cast<float>(wave.GetSampleRate());
    facts.rootKey = RootOr60(wave.GetPitch());
    facts.totalFrames = total;
    if (!FactsPlayable(facts, channels, file.name)) return false;
    FramesAt at;
    at.deferred = deferFrames && facts.frames > 0 && wave.GetDataOffset(&at.dataStart) == noErr;
    // 8-bit WAVE data are unsigned; RIFX data are big-endian.
    return ReadBlock(wave, file, block, wave.bigEndianData, bits == 8, at);
}

Boolean DRInst::ReadSndResource(SInt16 resID, const FSSpec& file, UInt32 maxFrames, TSampleBlock& block) {
    SoundFileScope scope(file);
    if (!scope.IsOpen()) {
        CError::DoError("Can not find sound file "_p, file.name);
        return false;
    }
    Handle sound = Get1Resource(FourCC("snd "), resID);
    if (sound == nullptr) {
        const OSErr err = ResError();
        if (err == resNotFound || err == noErr) CError::DoError("Can't find sound resource in file "_p, file.name);
        else ReportSampleOutOfMemory(file);
        return false;
    }
    struct Release {
        Handle h;
        ~Release() { ReleaseResource(h); }
    } release{sound};

    SInt32 headerOffset = 0;
    SoundHeaderInfo header;
    const UInt32 size = static_cast<UInt32>(GetHandleSize(sound));
    if (GetSoundHeaderOffset(sound, &headerOffset) != noErr ||
        ReadSoundHeader(reinterpret_cast<const UInt8*>(*sound), size, static_cast<UInt32>(headerOffset),
                        &header) == badFormat) {
        CError::DoError("Error finding header in sound resource in file "_p, file.name);
        return false;
    }
    TSampleFacts& facts = block.facts;
    int storedChannels = 1;
    if (header.encoding == stdSH) {
        facts.bytesPerSample = 1;
        facts.channels = 1;
    } else if (header.encoding == extSH) {
        if (header.sampleBits != 8 && header.sampleBits != 16 && header.sampleBits != 24) {
            CError::DoError("Dorvu only supports 8, 16 and 24-bit sound. Invalid sample size in file "_p,
                            file.name);
            return false;
        }
        storedChannels = static_cast<int>(header.channels);
        if (storedChannels < 1) {
            CError::DoError("Error finding header in sound resource in file "_p, file.name);
            return false;
        }
        facts.bytesPerSample = header.sampleBits / 8;
        facts.channels = storedChannels >= 2 ? 2 : 1;
    } else {
        CError::DoError(
            "Dorvu only supports standard and extended sound resources. Invalid resource in file "_p,
            file.name);
        return false;
    }
    facts.frames = Min(header.frames, maxFrames);
    facts.loopStart = header.loopStart;
    facts.loopEnd = header.loopEnd;
    facts.rate = static_cast<float>(header.sampleRate / 65536.0);
    facts.rootKey = header.baseFrequency;
    facts.totalFrames = header.frames;
    if (!FactsPlayable(facts, facts.channels, file.name)) return false;

    // The header's samples lie inside the resource (checked when it was read).
    const UInt8* stored = reinterpret_cast<const UInt8*>(*sound) + header.sampleOffset;
    block.block = samples::SoundResourceBlock(stored, storedChannels, facts.channels, facts.bytesPerSample,
                                              facts.frames);
    if (block.block == nullptr) {
        ReportSampleOutOfMemory(file);
        return false;
    }
    HLockHi(block.block);
    return true;
}
