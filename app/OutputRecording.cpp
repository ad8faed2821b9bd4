#include "app/OutputRecording.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "app/AppContext.h"
#include "engine/CDRE.h"
#include "foundation/utilities/ResourceHelpers.h"
#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/UNavServicesDialogs.h"

namespace {

constexpr UInt32 kBytesPerSample = 3;
constexpr OSType kRecordingType = FourCC("Sd2f");
constexpr OSType kRecordingCreator = FourCC("Sd2a");
constexpr ScriptCode kSystemScript = 0;

UInt32 sPairs = 1;
UInt32 sFirstPair = 0;
UInt8* sConversion = nullptr;
UInt32 sConversionFrames = 0;
UInt32 sConvertedFrames = 0;  // frames of the current piece converted so far
UInt8* sBuffers[2] = {nullptr, nullptr};
int sCurrent = 0;
SInt32 sPosition = -1;  // last byte written into the current buffer
// Set by the audio thread at the first failed write: the recording has stopped
// and writes nothing more until the next play, so its error is raised once.
bool sWriteFailed = false;
// Why the recording stopped writing, kept at the first failure: noErr, the
// failed write's code, or kFellBehind (a buffer's earlier write not done yet).
constexpr OSErr kFellBehind = 1;
std::atomic<OSErr> sWriteCause{noErr};
FSSpec sRecordingFile{};

// Keeps the first cause of a failure; on any thread (lock-free).
void NoteWriteFailure(OSErr cause) {
    OSErr none = noErr;
    sWriteCause.compare_exchange_strong(none, cause);
}

// The cause of a write that cannot go on: its own earlier failure, or still pending.
OSErr CauseOf(const ParamBlockRec& request) {
    const OSErr result = request.ioResult.load();
    return result < 0 ? result : kFellBehind;
}
ParamBlockRec sRequests[2];
// While buffers are there the render thread hands full ones to the I/O
// worker, which then looks for them by itself (no wake-up from that thread).
bool sRealTimeWrites = false;

UInt32 FrameBytes() { return kBytesPerSample * 2 * sPairs; }

// The preference names pair 1 to 4, or 0 for all four; a value off that list
// records the first pair rather than reading past the render block.
void FixRecordedPairs(const PrefsRecord& prefs) {
    const UInt8 output = prefs.output;
    sPairs = output == 0 ? kOutputPairs : 1;
    sFirstPair = output >= 1 && output <= kOutputPairs ? output - 1u : 0u;
}

bool Pending(const ParamBlockRec& request) { return request.ioResult.load() > 0; }

void WaitForWrites() {
    while (Pending(sRequests[0]) || Pending(sRequests[1])) std::this_thread::yield();
}

void PrepareRequests(SInt16 refNum) {
    for (int i = 0; i < 2; ++i) {
        ParamBlockRec& r = sRequests[i];
        r.ioCompletion = nullptr;
        r.ioResult = 0;
        r.ioRefNum = refNum;
        r.ioBuffer = reinterpret_cast<Ptr>(sBuffers[i]);
        r.ioReqCount = kRecordBufferBytes;
        r.ioPosMode = fsAtMark;
        r.ioPosOffset = 0;
    }
}

// A length-prefixed text in a 256-byte block, as 'STR ' resources hold it.
SInt16 AddStringResource(ResID id, ConstStr255Param name, const char* text, SInt16 refNum) {
    UInt8 block[256] = {};
    const std::size_t length = std::strlen(text) < 255 ? std::strlen(text) : 255;
    block[0] = static_cast<UInt8>(length);
    std::memcpy(block + 1, text, length);
    return AddResourceToFile(FourCC("STR "), id, name, block, sizeof block, refNum);
}

SInt16 WriteRecordingResources(const PrefsRecord& prefs, SInt16 resRefNum) {
    char rate[64];
    std::snprintf(rate, sizeof rate, "%f", SampleRateCodeToHz(prefs.sampleRate));
    SInt16 err = AddStringResource(1000, "sample-size"_p, "3", resRefNum);
    if (err == 0) err = AddStringResource(1001, "sample-rate"_p, rate, resRefNum);
    if (err == 0) {
        FixRecordedPairs(prefs);
        char channels[16];
        std::snprintf(channels, sizeof channels, "%u", static_cast<unsigned>(2 * sPairs));
        err = AddStringResource(1002, "channels"_p, channels, resRefNum);
    }
    return err;
}

// Opens the data fork, creating the file when it does not exist; 0 on failure.
SInt16 OpenDataFork(const FSSpec& spec) {
    SInt16 refNum = 0;
    OSErr err = FSpOpenDF(&spec, fsRdWrPerm, &refNum);
    if (err == fnfErr) {
        if (FSpCreate(&spec, kRecordingCreator, kRecordingType, kSystemScript) != noErr) {
            CError::DoError("Error creating file"_p);
            return 0;
        }
        if (FSpOpenDF(&spec, fsRdWrPerm, &refNum) != noErr) {
            CError::DoError("Error opening newly created file"_p);
            return 0;
        }
    } else if (err == opWrErr || err == permErr) {
        CError::DoError("That file is already open"_p);
        return 0;
    } else if (err != noErr) {
        CError::DoError("Error opening file"_p);
        return 0;
    }
    return refNum;
}

// Opens the resource fork, creating it when missing; -1 on failure (shown).
SInt16 OpenResourceFork(const FSSpec& spec) {
    SInt16 resRefNum = FSpOpenResFile(&spec, fsRdWrPerm);
    if (resRefNum != -1) return resRefNum;
    FSpCreateResFile(&spec, kRecordingCreator, kRecordingType, kSystemScript);
    if (ResError() != noErr) {
        CError::DoError("Error creating resource fork of output file"_p);
        CError::DoError("ResError = "_p, ResError());
        return -1;
    }
    resRefNum = FSpOpenResFile(&spec, fsRdWrPerm);
    if (resRefNum == -1) {
        CError::DoError("Error opening newly created resource fork of output file"_p);
        CError::DoError("ResError = "_p, ResError());
    }
    return resRefNum;
}

Boolean CloseAfterFailure(AppContext& context, SInt16 refNum) {
    if (context.engine != nullptr) context.engine->recordArmed = 0;
    if (FSClose(refNum) != noErr) {
        CError::DoError("Error closing sound output file"_p);
        context.recordRefNum = refNum;
    }
    return false;
}

Boolean NoMemoryForRecording(AppContext& context) {
    CError::DoError("Not enough memory to record the output"_p);
    FreeRecordingBuffers();
    if (context.recordRefNum != 0 && FSClose(context.recordRefNum) == noErr) context.recordRefNum = 0;
    return false;
}

}  // namespace

Boolean CreateOutputFile(AppContext& context) {
    UNavServicesDialogs::LFileDesignator designator;
    designator.SetFileType(kRecordingType);
    designator.SetFileCreator(kRecordingCreator);
    designator.SetTitle("Record Output");
    designator.SetPrompt("Record what plays into the file:");
    if (!designator.AskDesignateFile("Dorvu Output.SDII"_p)) return false;
    FSSpec spec;
    designator.GetFileSpec(spec);

    const SInt16 refNum = OpenDataFork(spec);
    if (refNum == 0) return false;
    const SInt16 resRefNum = OpenResourceFork(spec);
    if (resRefNum == -1) return CloseAfterFailure(context, refNum);
    const SInt16 err = WriteRecordingResources(context.prefs, resRefNum);
    CloseResFile(resRefNum);
    if (err != 0) {
        CError::DoError("Error writing resource to output file. Error = "_p, err);
        return CloseAfterFailure(context, refNum);
    }
    SetEOF(refNum, 0);
    context.recordRefNum = refNum;
    sRecordingFile = spec;
    PrepareRequests(refNum);
    sCurrent = 0;
    return true;
}

Boolean PrepareRecordingBuffers(AppContext& context, Boolean armed) {
    FixRecordedPairs(context.prefs);
    sPosition = -1;
    sCurrent = 0;
    sConvertedFrames = 0;
    sWriteFailed = false;
    sWriteCause = noErr;
    if (!armed) return true;
    FreeRecordingBuffers();
    sBuffers[0] = new (std::nothrow) UInt8[kRecordBufferBytes];
    sBuffers[1] = new (std::nothrow) UInt8[kRecordBufferBytes];
    if (sBuffers[0] == nullptr || sBuffers[1] == nullptr) return NoMemoryForRecording(context);
    PrepareRequests(context.recordRefNum);
    BeginRealTimeFileIO();  // also starts the worker: the audio thread's first write must not
    sRealTimeWrites = true;
    return FitRecordingToCalls(context, context.prefs.bufferSize);
}

Boolean FitRecordingToCalls(AppContext& context, UInt32 frames) {
    const UInt32 blocks = (frames + kBlockFrames - 1) / kBlockFrames;
    const UInt32 wanted = (blocks == 0 ? 1 : blocks) * kBlockFrames;
    if (sConversion != nullptr && wanted <= sConversionFrames) return true;
    delete[] sConversion;
    sConversion = new (std::nothrow) UInt8[std::size_t(wanted) * kBytesPerSample * 2 * kOutputPairs];
    sConversionFrames = sConversion != nullptr ? wanted : 0;
    return sConversion != nullptr ? true : NoMemoryForRecording(context);
}

void FinishRecording(AppContext& context) {
    const bool failedBefore = sWriteCause.load() != noErr;  // the idle task says why
    UInt8* current = sBuffers[sCurrent];
    if (current != nullptr) {
        std::memset(current + (sPosition + 1), 0, std::size_t(kRecordBufferBytes - (sPosition + 1)));
        ParamBlockRec& request = sRequests[sCurrent];
        // The audio thread has stopped: waiting for this buffer's earlier write
        // here costs nothing and keeps the last seconds of the recording.
        while (Pending(request)) std::this_thread::yield();
        if (context.recordRefNum != 0 && request.ioResult.load() == 0) PBWriteAsync(&request);
    }
    context.engine->recordArmed = 0;
    WaitForWrites();
    // A write that failed tells more than one that was only late (the disk
    // may have filled meanwhile).
    for (const ParamBlockRec& request : sRequests) {
        if (const OSErr result = request.ioResult.load(); result < 0) {
            OSErr late = kFellBehind;
            sWriteCause.compare_exchange_strong(late, result);
            NoteWriteFailure(result);
        }
    }
    if (!failedBefore && sWriteCause.load() != noErr) ReportRecordingStopped();  // the last seconds were lost
    if (context.recordRefNum != 0) {
        if (FSClose(context.recordRefNum) != noErr) CError::DoError("Error closing sound output file"_p);
        else context.recordRefNum = 0;
    }
}

void FreeRecordingBuffers() {
    WaitForWrites();
    if (sRealTimeWrites) EndRealTimeFileIO();
    sRealTimeWrites = false;
    delete[] sConversion;
    sConversion = nullptr;
    sConversionFrames = 0;
    for (UInt8*& buffer : sBuffers) {
        delete[] buffer;
        buffer = nullptr;
    }
    sRequests[0].ioBuffer = sRequests[1].ioBuffer = nullptr;
}

UInt32 RecordingPieceFrames() { return sConversion != nullptr ? sConversionFrames : 0; }

void ConvertFramesForRecording(const SInt32 (*block)[2][kBlockFrames], UInt32 firstFrame, UInt32 count,
                               UInt32 frameOffset) {
    if (sConversion == nullptr || firstFrame > UInt32(kBlockFrames) || count > kBlockFrames - firstFrame ||
        frameOffset > sConversionFrames || count > sConversionFrames - frameOffset)
        return;
    for (UInt32 f = 0; f < count; ++f) {
        UInt8* frame = sConversion + std::size_t(frameOffset + f) * FrameBytes();
        for (UInt32 p = 0; p < sPairs; ++p) {
            for (int side = 0; side < 2; ++side) {
                const UInt32 sample = static_cast<UInt32>(block[sFirstPair + p][side][firstFrame + f]);
                UInt8* to = frame + p * 6 + side * 3;
                to[0] = static_cast<UInt8>(sample >> 24);
                to[1] = static_cast<UInt8>(sample >> 16);
                to[2] = static_cast<UInt8>(sample >> 8);
            }
        }
    }
    sConvertedFrames = frameOffset + count;
}

void WriteRecordedFrames(AppContext& context, UInt32 frames) {
    if (sConversion == nullptr || frames > sConversionFrames) return;
    if (frames > sConvertedFrames) {
        std::memset(sConversion + std::size_t(sConvertedFrames) * FrameBytes(), 0,
                    std::size_t(frames - sConvertedFrames) * FrameBytes());
    }
    sConvertedFrames = 0;
    CDRE* engine = context.engine.get();
    if (engine == nullptr || sWriteFailed || !engine->recordArmed || !(engine->recordRunning || engine->recordFlush)) return;
    engine->recordFlush = 0;
    if (!WriteOutputData(context, sConversion, std::size_t(frames) * FrameBytes())) {
        sWriteFailed = true;
        engine->recordRunning = 0;
        engine->ready = 0;
        engine->recordWriteError = 1;
    }
}

Boolean WriteOutputData(AppContext& context, const UInt8* bytes, std::size_t count) {
    while (count > 0) {
        if (sBuffers[sCurrent] == nullptr) return false;
        if (sPosition == kRecordBufferBytes - 1) {  // full: write it and go on in the other
            ParamBlockRec& request = sRequests[sCurrent];
            if (context.recordRefNum == 0) return false;
            if (request.ioResult.load() != 0) {
                NoteWriteFailure(CauseOf(request));
                return false;
            }
            // The other buffer is filled next: its own write must be over, or
            // the bytes on their way to the disk would be overwritten.
            if (sRequests[1 - sCurrent].ioResult.load() != 0) {
                NoteWriteFailure(CauseOf(sRequests[1 - sCurrent]));
                return false;
            }
            if (PBWriteAsync(&request) != noErr) {  // the worker's queue is full: it is behind
                NoteWriteFailure(kFellBehind);
                return false;
            }
            sCurrent = 1 - sCurrent;
            sPosition = -1;
        }
        const std::size_t room = std::size_t(kRecordBufferBytes - 1 - sPosition);
        const std::size_t n = count < room ? count : room;
        std::memcpy(sBuffers[sCurrent] + (sPosition + 1), bytes, n);
        sPosition += static_cast<SInt32>(n);
        bytes += n;
        count -= n;
    }
    return true;
}

void ReportRecordingStopped() {
    const ConstStr255Param name = sRecordingFile.name;
    switch (sWriteCause.exchange(noErr)) {  // said once
        case noErr: CError::DoError("Error writing to output file - bank unloaded"_p); return;
        case dskFulErr:
            CError::DoError("The disk is full: the recording into"_p, name,
                            "stopped. The file keeps what was recorded until then. Free space on that disk, or "
                            "record onto another one, then play again."_p);
            return;
        case kFellBehind:
            CError::DoError("The recording into"_p, name,
                            "stopped: the disk did not keep up with the sound. The file keeps what was recorded "
                            "until then. Record onto a faster disk, or record one output instead of all four, "
                            "then play again."_p);
            return;
        case ioErr:
            CError::DoError("The recording into"_p, name,
                            "stopped: the disk reported an input/output error. The file keeps what was recorded "
                            "until then. Check the disk, or record onto another one, then play again."_p);
            return;
        default:
            CError::DoError("The recording into"_p, name,
                            "stopped: writing to it failed. The file keeps what was recorded until then. Record "
                            "onto another disk, then play again."_p);
            return;
    }
}

UInt32 RecordedPairs() { return sPairs; }
UInt32 FirstRecordedPair() { return sFirstPair; }
