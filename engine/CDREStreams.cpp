// Disk streaming: records taken inside the render call, reads issued to the
// I/O worker, completion routines, and the cleaning of retired records.
#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "engine/CDRE.h"
#include "engine/StreamPool.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/TextUtils.h"

static_assert(std::endian::native == std::endian::little, "sample words are read little-endian");

namespace {

constexpr UInt64 kFramesPerRead = 65536;
constexpr UInt64 kStartAfterFrame = 16384;
constexpr UInt64 kReadAheadFrames = 32768;

// Keeps CleanStreams and DeleteStreams (which may run on different threads
// in a plug-in) from walking the close list at once. CleanStreams only tries.
class StCleanerTurn {
public:
    StCleanerTurn(std::atomic<bool>& flag, bool wait) : mFlag(flag) {
        bool expected = false;
        while (!mFlag.compare_exchange_weak(expected, true, std::memory_order_acquire)) {
            expected = false;
            if (!wait) return;
            std::this_thread::yield();
        }
        mHeld = true;
    }
    ~StCleanerTurn() {
        if (mHeld) mFlag.store(false, std::memory_order_release);
    }
    bool Held() const { return mHeld; }

private:
    std::atomic<bool>& mFlag;
    bool mHeld = false;
};

}  // namespace

void CDRE::RetireStream(int v) {
    if (StreamRecord* r = voiceStream[v]) {
        r->retired.store(1, std::memory_order_release);
        voiceStream[v] = nullptr;
    }
}

void CDRE::ServeStream(int v, UInt64 playFrame) {
    StreamRecord* r = voiceStream[v];
    if (!r) {
        const TZone& zone = Zone(voiceSlot[v], voiceZone[v]);
        if (voiceStreamDenied[v] || zone.totalFrames <= kResidentStreamFrames || playFrame <= kStartAfterFrame)
            return;
        const UInt64 frameBytes = UInt64(voiceBytes[v]) * UInt64(voiceChannels[v] < 1 ? 1 : voiceChannels[v]);
        const UInt64 dataBytes = (zone.totalFrames - kResidentStreamFrames) * frameBytes;
        const UInt64 size = (dataBytes + 4 + 4095) & ~UInt64(4095);
        r = streamPool->Take(size > 0xFFFFF000u ? 0xFFFFF000u : static_cast<UInt32>(size));
        if (!r || !r->buffer) {
            // The read buffer could not be had: the voice plays its resident part.
            ready.store(0, std::memory_order_release);
            streamBufferError.store(1, std::memory_order_release);
            if (!r) {
                voiceStreamDenied[v] = 1;
                return;
            }
            r->buffer = nullptr;
            r->finished.store(1, std::memory_order_relaxed);
            voiceStream[v] = r;
            return;
        }
        r->bytesPerSample = voiceBytes[v];
        r->channels = static_cast<UInt32>(frameBytes / voiceBytes[v]);
        r->swap = zone.swap;
        r->dataBytes = static_cast<UInt32>(dataBytes);
        r->firstReadOffset = SInt64(zone.dataOffset) + SInt64(frameBytes * kResidentStreamFrames);
        const FSSpec& file = zone.file;
        std::memcpy(r->fileName, file.name, sizeof r->fileName);
        HParamBlockRec& open = r->openBlock;
        open.ioCompletion = &CDRE::OpenFileCompletion;
        open.ioNamePtr = r->fileName;
        open.ioVRefNum = file.vRefNum;
        open.ioDirID = file.parID;
        open.ioVersNum = 0;
        open.ioPermssn = fsRdPerm;
        r->busy.store(1, std::memory_order_release);
        voiceStream[v] = r;
        if (PBHOpenDFAsync(&open) != noErr) {
            // The render call never throws: a refused open ends the stream.
            r->finished.store(1, std::memory_order_relaxed);
            r->busy.store(0, std::memory_order_release);
        }
        return;
    }
    if (!r->buffer || r->busy.load(std::memory_order_acquire) || r->finished.load(std::memory_order_relaxed) ||
        !r->open.load(std::memory_order_relaxed))
        return;
    const UInt32 bytesRead = r->bytesRead.load(std::memory_order_relaxed);
    if (playFrame <= UInt64(r->framesReady.load(std::memory_order_relaxed)) + kReadAheadFrames) return;
    // Each read stops at the end of the sample data; nothing is left: no read.
    const UInt64 remaining = UInt64(r->dataBytes) + 4 - bytesRead;
    const UInt64 count = std::min({UInt64(r->bytesPerSample) * r->channels * kFramesPerRead,
                                   UInt64(r->bufferSize) - bytesRead, remaining});
    if (count == 0) {
        r->finished.store(1, std::memory_order_relaxed);
        return;
    }
    ParamBlockRec& read = r->readBlock;
    read.ioRefNum = r->openBlock.ioRefNum.load(std::memory_order_relaxed);
    read.ioCompletion = &CDRE::ReadFileCompletion;
    read.ioBuffer = r->buffer + bytesRead;
    read.ioReqCount = static_cast<SInt32>(count);
    read.ioPosMode = fsFromStart;
    read.ioPosOffset = r->firstReadOffset + (bytesRead - 4);
    r->busy.store(1, std::memory_order_release);
    if (PBReadAsync(&read) != noErr) {
        r->finished.store(1, std::memory_order_relaxed);
        r->busy.store(0, std::memory_order_release);
    }
}

void CDRE::OpenFileCompletion(HParamBlockRec* pb) {
    StreamRecord* r = RecordOfOpenBlock(pb);
    if (pb->ioResult.load() == noErr)
        r->open.store(1, std::memory_order_relaxed);
    else
        r->finished.store(1, std::memory_order_relaxed);
    r->busy.store(0, std::memory_order_release);
}

void CDRE::ReadFileCompletion(ParamBlockRec* pb) {
    StreamRecord* r = RecordOfReadBlock(pb);
    const SInt32 actual = pb->ioActCount.load();
    const UInt32 got = actual > 0 ? static_cast<UInt32>(actual) : 0;
    // Samples are turned around before the counts say they are there.
    if (r->swap && r->bytesPerSample >= 2) {
        UInt8* p = reinterpret_cast<UInt8*>(pb->ioBuffer);
        for (UInt32 i = 0; i + r->bytesPerSample <= got; i += r->bytesPerSample)
            std::reverse(p + i, p + i + r->bytesPerSample);
    }
    const UInt32 bytes = r->bytesRead.load(std::memory_order_relaxed) + got;
    r->bytesRead.store(bytes, std::memory_order_relaxed);
    r->framesReady.store((bytes - 4) / r->bytesPerSample / r->channels, std::memory_order_release);
    // End of file (or any failure) is known only here: no further read.
    if (pb->ioResult.load() != noErr || bytes >= r->dataBytes + 4) r->finished.store(1, std::memory_order_relaxed);
    r->busy.store(0, std::memory_order_release);
}

void CDRE::CloseFileCompletion(ParamBlockRec* pb) {
    StreamRecord* r = RecordOfReadBlock(pb);
    r->open.store(0, std::memory_order_relaxed);
    r->busy.store(0, std::memory_order_release);
}

void CDRE::CleanStreams() {
    StCleanerTurn turn(cleaningStreams, false);
    if (!turn.Held()) return;
    for (int i = 0; i < TStreamPool::kRecords; ++i) {
        StreamRecord& r = (*streamPool)[i];
        if (r.inUse.load(std::memory_order_acquire) && r.retired.load(std::memory_order_acquire) && !r.listed) {
            closeList.AddItem(&r);
            r.listed = 1;
        }
    }
    TIterator walk(&closeList);
    while (void* item = walk.Next()) {
        StreamRecord* r = static_cast<StreamRecord*>(item);
        if (r->busy.load(std::memory_order_acquire)) continue;
        if (!r->open.load(std::memory_order_acquire)) {
            closeList.RemoveItem(r);
            streamPool->Free(r);
            continue;
        }
        r->readBlock.ioCompletion = &CDRE::CloseFileCompletion;
        r->readBlock.ioRefNum = r->openBlock.ioRefNum.load(std::memory_order_relaxed);
        r->busy.store(1, std::memory_order_release);
        const OSErr err = PBCloseAsync(&r->readBlock);
        if (err != noErr) {
            r->busy.store(0, std::memory_order_release);
            LException::Throw(err);
        }
    }
}

void CDRE::WaitForPendingCalls(StreamRecord* r, UInt32 ticks) {
    const UInt32 start = TickCount();
    while (r->busy.load(std::memory_order_acquire) && TickCount() - start < ticks)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CDRE::DeleteStreams() {
    StCleanerTurn turn(cleaningStreams, true);
    for (int i = 0; i < TStreamPool::kRecords; ++i) {
        StreamRecord& r = (*streamPool)[i];
        if (r.inUse.load(std::memory_order_acquire) && r.retired.load(std::memory_order_acquire) && !r.listed) {
            closeList.AddItem(&r);
            r.listed = 1;
        }
    }
    while (void* item = closeList.GetFirstItem()) {
        StreamRecord* r = static_cast<StreamRecord*>(item);
        WaitForPendingCalls(r, 60);
        if (r->busy.load(std::memory_order_acquire)) {
            // Still pending after a second: never close or free it under the
            // call; it stays retired and a later pass takes it.
            closeList.RemoveItem(r);
            r->listed = 0;
            continue;
        }
        if (r->open.load(std::memory_order_acquire)) {
            r->readBlock.ioCompletion = nullptr;
            r->readBlock.ioRefNum = r->openBlock.ioRefNum.load(std::memory_order_relaxed);
            const OSErr err = PBCloseSync(&r->readBlock);
            if (err != noErr) LException::Throw(err);
            r->open.store(0, std::memory_order_relaxed);
        }
        closeList.RemoveItem(r);
        streamPool->Free(r);
    }
}
