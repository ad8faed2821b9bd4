/*
 * Reads and writes a sound file whose format lives in its resource fork and whose samples fill its
 * data fork. 'STR ' resources hold the sample size in bytes, the rate and the channel count as
 * decimal text, and an 'sdLL' resource holds a loop record. Each query opens the resource fork
 * through ResourceForkScope unless a HeldFork holds it, and opens the data fork through DataFork
 * for that one operation. Frame counts come from the data-fork length, channels and bits.
 * SetSampleBits must run before SetStereoSampleData, which needs sampleBytes.
 */
#include "foundation/samplefiles/CSDII.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "foundation/utilities/ResourceHelpers.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

namespace {

constexpr ResType kStringType = FourCC("STR ");
constexpr ResType kLoopType = FourCC("sdLL");
constexpr ResID kSampleSizeID = 1000;
constexpr ResID kSampleRateID = 1001;
constexpr ResID kChannelsID = 1002;
constexpr ResID kLoopID = 1000;
constexpr SInt32 kLoopRecordBytes = 24;
// 4095 bytes give 32760 bits; 4096 would give 32768, one past the SInt16 range.
constexpr SInt16 kMaxSampleBytes = 4095;  // keeps bits within 16 bits

// The characters of a length-prefixed string, without leading blanks and a '+'.
std::string_view NumberText(ConstStr255Param text) {
    // The first byte is the length; the view covers only the characters after it.
    std::string_view s(reinterpret_cast<const char*>(text + 1), text[0]);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return s;
}

void SetText(Str255 text, std::string_view s) {
    // The length byte cannot exceed 255, so longer text is cut.
    text[0] = static_cast<unsigned char>(std::min<std::size_t>(s.size(), 255));
    std::memcpy(text + 1, s.data(), text[0]);
}

// Opens the data fork for one operation and closes it again.
struct DataFork {
    SInt16 refNum = 0;
    OSErr error = noErr;
    // The error is kept so that the destructor closes only a fork that really opened.
    DataFork(const FSSpec& spec, SInt8 permission) { error = FSpOpenDF(&spec, permission, &refNum); }
    ~DataFork() {
        if (error == noErr) FSClose(refNum);
    }
};

}  // namespace

// Opens the resource fork for one query or setter; closes it and makes the
// previous resource file current again on every path.
// A fork that a HeaderWrite holds open is used as it is and left open.
class CSDII::ResourceForkScope {
public:
    // A held value of -1 means no fork is held, so the scope opens and later closes its own.
    ResourceForkScope(const FSSpec& spec, SInt8 permission, SInt16 held = -1)
        : previous(CurResFile()), refNum(held), own(held == -1) {
        // CurResFile is captured before opening, because opening makes the new file current; the
        // destructor restores it even for a held fork.
        if (own) refNum = FSpOpenResFile(&spec, permission);
    }
    ~ResourceForkScope() {
        if (own && refNum != -1) CloseResFile(refNum);
        UseResFile(previous);
    }
    bool IsOpen() const { return refNum != -1; }
    SInt16 RefNum() const { return refNum; }

private:
    SInt16 previous;
    SInt16 refNum;
    bool own;
};

CSDII::HeldFork::HeldFork(CSDII& file, SInt8 permission) : mFile(file), mPrevious(CurResFile()) {
    // When a fork is already held, this object leaves it alone, and its Close does not close it.
    if (mFile.mHeldFork != -1) return;
    mFile.mHeldFork = FSpOpenResFile(&mFile.GetSpecifier(), permission);
    mOpened = mFile.mHeldFork != -1;
    // Only a read-only hold lets DataForkLength keep the data-fork length across calls.
    mFile.mHeldForReading = mOpened && permission == fsRdPerm;
}

OSErr CSDII::HeldFork::Close() {
    // A HeldFork that did not open gives resFNotFound when nothing is held, or noErr when another
    // holder has the fork.
    if (!mOpened) return mFile.mHeldFork == -1 ? OSErr(resFNotFound) : OSErr(noErr);
    CloseResFile(mFile.mHeldFork);
    // ResError is read straight after CloseResFile, before any other Resource Manager call can
    // replace it.
    const OSErr err = ResError();
    mFile.mHeldFork = -1;
    mFile.mHeldForReading = false;
    // The next hold must measure the data fork again.
    mFile.mHeldDataLengthKnown = false;
    mOpened = false;
    UseResFile(mPrevious);
    return err;
}

CSDII::CSDII(const FSSpec& spec, SampleFileFailures::Receiver failures)
    : LFileStream(spec), mFailures(failures) {}

CSDII::~CSDII() = default;

bool CSDII::ReadText(ResID id, Str255 text, bool* hasFork) {
    ResourceForkScope fork(GetSpecifier(), fsRdPerm, mHeldFork);
    *hasFork = fork.IsOpen();
    if (!fork.IsOpen()) return false;
    SInt32 got = 0;
    text[0] = 0;
    // A result under one byte lacks even the length byte.
    if (ReadResourceFromFile(kStringType, id, text, sizeof(Str255), fork.RefNum(), &got) != 0 || got < 1)
        return false;
    // If the stored length byte says 10 but only 6 bytes came back, the length becomes 5.
    text[0] = static_cast<unsigned char>(std::min<SInt32>(text[0], got - 1));  // a cut-off string
    return true;
}

bool CSDII::ReadNumber(ResID id, SInt32* number, bool* hasFork) {
    Str255 text;
    if (!ReadText(id, text, hasFork)) return false;
    const std::string_view s = NumberText(text);
    SInt32 value = 0;
    // from_chars takes no blanks or '+', hence NumberText; trailing characters are ignored, so "12
    // bytes" reads as 12, and an out-of-range value fails.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data()) return false;
    *number = value;
    return true;
}

OSErr CSDII::GetSampleBits(SInt16* bits) {
    bool hasFork = false;
    SInt32 bytes = 0;
    // Two bytes give 16 bits; zero bytes are accepted and give 0 bits.
    if (!ReadNumber(kSampleSizeID, &bytes, &hasFork) || bytes < 0 || bytes > kMaxSampleBytes) {
        if (hasFork) mFailures.Report("CSDII: Error reading sample-size"_p);
        return 1;
    }
    *bits = static_cast<SInt16>(bytes * 8);
    return noErr;
}

OSErr CSDII::GetChannels(SInt16* channels) {
    bool hasFork = false;
    SInt32 count = 0;
    // Unlike the other queries, a bad channel count is not reported; accepted counts are 0 to
    // 32767.
    if (!ReadNumber(kChannelsID, &count, &hasFork) || count < 0 || count > 0x7FFF) return 1;
    *channels = static_cast<SInt16>(count);
    return noErr;
}

OSErr CSDII::GetSampleRate(double* rate) {
    bool hasFork = false;
    Str255 text;
    float value = 0;
    bool read = ReadText(kSampleRateID, text, &hasFork);
    if (read) {
        // Always read with a point for the decimals, whatever the process locale says.
        const std::string_view s = NumberText(text);
        // The text is parsed as a float and widened to double on return.
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        read = ec == std::errc() && end != s.data();
    }
    if (!read) {
        if (hasFork) mFailures.Report("CSDII: Error reading sample-rate"_p);
        return 1;
    }
    *rate = value;
    return noErr;
}

bool CSDII::DataForkLength(UInt64* length) {
    // The cached length is used only while a read-only hold is active and the length has been
    // measured during it.
    if (mHeldForReading && mHeldDataLengthKnown) {
        *length = mHeldDataLength;
        return true;
    }
    DataFork data(GetSpecifier(), fsRdPerm);
    if (data.error != noErr || GetEOF64(data.refNum, length) != noErr) return false;
    mHeldDataLength = *length;
    // Without a read-only hold the length is measured again on every call.
    mHeldDataLengthKnown = mHeldForReading;
    return true;
}

OSErr CSDII::GetFrames(UInt32* frames) {
    SInt16 channels = 0, bits = 0;
    if (GetChannels(&channels) != noErr || GetSampleBits(&bits) != noErr) return 1;
    UInt64 length = 0;
    if (!DataForkLength(&length)) {
        mFailures.Report("CSDII: Error opening sound file"_p);
        return 1;
    }
    *frames = FramesHeld(length, UInt32(channels), bits);
    return noErr;
}

OSErr CSDII::GetLoop(UInt32* start, UInt32* end) {
    UInt8 record[kLoopRecordBytes] = {};  // a short record leaves the rest zero
    SInt32 got = 0;
    {
        // The block closes the resource fork before GetFrames below opens the forks again.
        ResourceForkScope fork(GetSpecifier(), fsRdPerm, mHeldFork);
        if (!fork.IsOpen()) return 1;
        *start = 0;
        *end = 0;
        // A missing loop resource is not an error; start and end stay 0.
        if (ReadResourceFromFile(kLoopType, kLoopID, record, kLoopRecordBytes, fork.RefNum(), &got) != 0)
            return noErr;
    }
    auto load32 = [&](const UInt8* p) { return bigEndianData ? endian::LoadBE32(p) : endian::LoadLE32(p); };
    // The count is at offset 6, the loop start at 8 and the exclusive end at 12, read in the byte
    // order bigEndianData gives.
    const SInt16 count = static_cast<SInt16>(bigEndianData ? endian::LoadBE16(record + 6)
                                                           : endian::LoadLE16(record + 6));
    if (count <= 0) return noErr;
    const UInt32 loopStart = load32(record + 8), loopEnd = load32(record + 12);
    UInt32 frames = 0;
    // A stored loop 100 to 200 in a 300-frame file yields start 100 and end 199; an empty loop or
    // one past the frames leaves both at 0.
    if (loopStart < loopEnd && GetFrames(&frames) == noErr && loopEnd <= frames) {
        *start = loopStart;
        *end = loopEnd - 1;
    }
    return noErr;
}

OSErr CSDII::GetSampleData(Handle* out, int firstChannel, int lastChannel, UInt32 firstFrame,
                           UInt32 lastFrame, UInt32 leadBytes) {
    *out = nullptr;
    SInt16 bits = 0, channels = 0;
    UInt32 frames = 0;
    if (GetSampleBits(&bits) != noErr) return 1;
    if (firstChannel > lastChannel || GetChannels(&channels) != noErr || lastChannel > channels ||
        firstFrame > lastFrame || GetFrames(&frames) != noErr)
        return 1;
    const SampleLayout layout{UInt32(channels), bits, frames};
    // lastFrame is passed by address to the bounds check.
    if (!SampleBoundsAccepted(layout, firstChannel, lastChannel, firstFrame, &lastFrame)) return 1;

    DataFork data(GetSpecifier(), fsRdPerm);
    if (data.error != noErr) {
        mFailures.Report("CSDII: Error opening sound file"_p);
        return 1;
    }
    // Samples start at offset 0 of the data fork.
    const FrameReadOutcome outcome = ReadChannelFrames(data.refNum, 0, layout, firstChannel, lastChannel,
                                                       firstFrame, lastFrame, out, leadBytes);
    // Positioning and read failures get the read message; buffer and result failures fall through
    // to the allocation message.
    switch (outcome.failedStep) {
        case FrameReadStep::None:
            return noErr;
        case FrameReadStep::Position:
        case FrameReadStep::Read:
            mFailures.Report("CSDII: Error reading sound data"_p);
            return 1;
        case FrameReadStep::Buffer:
        case FrameReadStep::Result:
            break;
    }
    mFailures.Report("CSDII: Error allocating memory."_p);
    return 1;
}

OSErr CSDII::WriteResource(ResType type, ResID id, ConstStr255Param name, const void* data, SInt32 size) {
    ResourceForkScope fork(GetSpecifier(), fsRdWrPerm, mHeldFork);
    if (!fork.IsOpen()) return 1;
    return AddResourceToFile(type, id, name, data, size, fork.RefNum()) == 0 ? OSErr(noErr) : OSErr(1);
}

OSErr CSDII::WriteNumber(ResID id, ConstStr255Param name, SInt32 number) {
    Str255 text;
    char digits[16];
    // Sixteen characters hold any SInt32, the longest being the eleven of -2147483648, so the
    // result is not checked for failure.
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    SetText(text, std::string_view(digits, result.ptr - digits));
    return WriteResource(kStringType, id, name, text, text[0] + 1);
}

OSErr CSDII::SetSampleBits(SInt16 bits) {
    // 12 bits store as 1 byte, since the division truncates. sampleBytes is set whether or not the
    // write succeeds.
    OSErr err = WriteNumber(kSampleSizeID, "Sample Size"_p, bits / 8);
    sampleBytes = static_cast<UInt8>(bits / 8);
    return err;
}

OSErr CSDII::SetChannels(SInt16 channels) { return WriteNumber(kChannelsID, "Channels"_p, channels); }

OSErr CSDII::SetSampleRate(double rate) {
    // Four decimals after a point, whatever the process locale says.
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, rate, std::chars_format::fixed, 4);
    // Fixed notation of a very large rate, such as 1e70, needs more than 64 characters and fails
    // here.
    if (result.ec != std::errc()) return 1;
    Str255 text;
    SetText(text, std::string_view(digits, result.ptr - digits));
    return WriteResource(kStringType, kSampleRateID, "Sample Rate"_p, text, text[0] + 1);
}

OSErr CSDII::SetLoop(UInt32 start, UInt32 end) {
    UInt8 record[kLoopRecordBytes] = {};
    endian::StoreBE16(record, 1);
    endian::StoreBE16(record + 6, 1);  // loop count
    endian::StoreBE32(record + 8, start);
    // The end is stored one past the last frame, matching the subtraction in GetLoop.
    endian::StoreBE32(record + 12, end + 1);
    endian::StoreBE16(record + 16, 1);
    endian::StoreBE16(record + 18, 117);
    return WriteResource(kLoopType, kLoopID, "Loop"_p, record, kLoopRecordBytes);
}

OSErr CSDII::SetSampleData(Handle* data) {
    const Size size = GetHandleSize(*data);
    DataFork fork(GetSpecifier(), fsRdWrPerm);
    SInt32 count = size;
    OSErr err = fork.error;
    if (err == noErr) err = SetFPos64(fork.refNum, 0);
    // An empty handle skips the write, and SetEOF then empties the fork.
    if (err == noErr && size > 0) err = FSWrite(fork.refNum, &count, **data);
    // Truncating at the written size drops any longer data left from before.
    if (err == noErr) err = SetEOF(fork.refNum, size);
    if (err != noErr) {
        mFailures.Report("CSDII: Error writing sound data"_p);
        return 1;
    }
    return noErr;
}

OSErr CSDII::SetStereoSampleData(Handle* left, Handle* right) {
    const Size size = GetHandleSize(*left);
    if (size != GetHandleSize(*right)) {
        mFailures.Report("CSDII: channels are different size."_p);
        return 1;
    }
    if (sampleBytes == 0) {
        mFailures.Report("CSDII: sample bytes has not been set."_p);
        return 1;
    }
    // The cap keeps size * 2 within 0x7FFFFFFE.
    Handle both = size <= 0x3FFFFFFF ? NewHandle(size * 2) : nullptr;
    if (both == nullptr) {
        mFailures.Report("CSDII: memory allocation error."_p);
        return 1;
    }
    const Size whole = size - size % sampleBytes;  // a stray partial sample is not interleaved
    UInt8* dst = reinterpret_cast<UInt8*>(*both);
    // Each left sample is followed by the matching right sample. With 7 bytes per side and 2-byte
    // samples, three pairs give 12 bytes.
    for (Size at = 0; at < whole; at += sampleBytes) {
        std::memcpy(dst, **left + at, sampleBytes);
        std::memcpy(dst + sampleBytes, **right + at, sampleBytes);
        dst += 2 * sampleBytes;
    }
    // The handle shrinks to the interleaved bytes, dropping space allocated for a stray partial
    // sample.
    SetHandleSize(both, whole * 2);
    OSErr err = SetSampleData(&both);
    // SetSampleData leaves the handle with this method, which frees it.
    DisposeHandle(both);
    return err;
}
