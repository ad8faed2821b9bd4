// Asynchronous parameter-block calls on one I/O worker thread.
//
// Issuing is wait-free: a caller reserves a slot in a fixed ring (one atomic
// subtraction, refused when the ring is full), takes a ticket (one atomic
// addition), fills its cell, publishes it with the ticket as sequence number,
// and wakes the worker through an eventfd. Nothing allocates, locks or waits.
// The worker takes cells in ticket order, so calls complete in issue order.
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <thread>

#include "Files.h"
#include "FilesInternal.h"

using namespace files_internal;

namespace {

enum class CallKind : UInt8 { Open, Read, Write, Close };

struct Cell {
    std::atomic<UInt64> sequence{0};  // ticket + 1 once published
    CallKind kind = CallKind::Close;
    void* block = nullptr;
};

constexpr std::size_t kQueueCapacity = 4096;
constexpr OSErr kPending = 1;

OSErr RunOpen(HParamBlockRec* pb) {
    FSSpec spec;
    OSErr err = FSMakeFSSpec(pb->ioVRefNum, pb->ioDirID, pb->ioNamePtr, &spec);
    SInt16 refNum = 0;
    if (err == noErr) err = FSpOpenDF(&spec, pb->ioPermssn, &refNum);
    pb->ioRefNum.store(refNum, std::memory_order_relaxed);
    return err;
}

OSErr RunTransfer(ParamBlockRec* pb, bool write) {
    pb->ioActCount.store(0, std::memory_order_relaxed);
    OSErr err = SetForkPosition(pb->ioRefNum, pb->ioPosMode, pb->ioPosOffset);
    if (err != noErr) return err;
    SInt32 count = pb->ioReqCount;
    err = write ? FSWrite(pb->ioRefNum, &count, pb->ioBuffer) : FSRead(pb->ioRefNum, &count, pb->ioBuffer);
    pb->ioActCount.store(count, std::memory_order_relaxed);
    return err;
}

OSErr Run(CallKind kind, void* block) {
    switch (kind) {
        case CallKind::Open: return RunOpen(static_cast<HParamBlockRec*>(block));
        case CallKind::Read: return RunTransfer(static_cast<ParamBlockRec*>(block), false);
        case CallKind::Write: return RunTransfer(static_cast<ParamBlockRec*>(block), true);
        case CallKind::Close: return FSClose(static_cast<ParamBlockRec*>(block)->ioRefNum);
    }
    return paramErr;
}

// Stores the result, then runs the completion routine; after that the block
// belongs to its owner again and is not touched.
void Complete(CallKind kind, void* block, OSErr result) {
    if (kind == CallKind::Open) {
        auto pb = static_cast<HParamBlockRec*>(block);
        pb->ioResult.store(result, std::memory_order_release);
        if (pb->ioCompletion) pb->ioCompletion(pb);
    } else {
        auto pb = static_cast<ParamBlockRec*>(block);
        pb->ioResult.store(result, std::memory_order_release);
        if (pb->ioCompletion) pb->ioCompletion(pb);
    }
}

class IOWorker {
public:
    IOWorker() : mWakeFd(::eventfd(0, EFD_CLOEXEC)), mThread([this] { Loop(); }) {}
    ~IOWorker() {
        mStopping.store(true, std::memory_order_release);
        Wake();
        mThread.join();
        if (mWakeFd >= 0) ::close(mWakeFd);
    }

    bool Issue(CallKind kind, void* block) {
        if (mWakeFd < 0) return false;
        if (mFreeSlots.fetch_sub(1, std::memory_order_acquire) <= 0) {
            mFreeSlots.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        UInt64 ticket = mTail.fetch_add(1, std::memory_order_relaxed);
        Cell& cell = mCells[ticket % kQueueCapacity];
        cell.kind = kind;
        cell.block = block;
        cell.sequence.store(ticket + 1, std::memory_order_release);
        Wake();
        return true;
    }

private:
    void Wake() {
        UInt64 one = 1;
        // An eventfd write only fails when its counter would overflow, which
        // the single reader's drain keeps from happening.
        [[maybe_unused]] ssize_t n = ::write(mWakeFd, &one, sizeof one);
    }

    void Loop() {
        UInt64 head = 0;
        for (;;) {
            for (;;) {
                Cell& cell = mCells[head % kQueueCapacity];
                if (cell.sequence.load(std::memory_order_acquire) != head + 1) break;
                CallKind kind = cell.kind;
                void* block = cell.block;
                ++head;
                mFreeSlots.fetch_add(1, std::memory_order_release);  // the cell is free to reuse
                Complete(kind, block, Run(kind, block));
            }
            if (mStopping.load(std::memory_order_acquire)) return;
            UInt64 count = 0;
            if (::read(mWakeFd, &count, sizeof count) < 0 && errno != EINTR) return;
        }
    }

    std::array<Cell, kQueueCapacity> mCells{};
    std::atomic<SInt64> mFreeSlots{SInt64(kQueueCapacity)};
    std::atomic<UInt64> mTail{0};
    std::atomic<bool> mStopping{false};
    int mWakeFd;
    std::thread mThread;  // last: starts once everything above is ready
};

IOWorker& Worker() {
    static IOWorker worker;
    return worker;
}

template <typename Block>
OSErr Issue(CallKind kind, Block* pb) {
    if (!pb) return paramErr;
    pb->ioResult.store(kPending, std::memory_order_relaxed);
    if (Worker().Issue(kind, pb)) return noErr;
    pb->ioResult.store(ioErr, std::memory_order_relaxed);
    return ioErr;
}

template <typename Block>
OSErr RunHere(CallKind kind, Block* pb) {
    if (!pb) return paramErr;
    OSErr result = Run(kind, pb);
    pb->ioResult.store(result, std::memory_order_release);
    return result;
}

}  // namespace

void StartFileIOWorker() { Worker(); }

OSErr PBHOpenDFAsync(HParamBlockRec* pb) { return Issue(CallKind::Open, pb); }
OSErr PBReadAsync(ParamBlockRec* pb) { return Issue(CallKind::Read, pb); }
OSErr PBWriteAsync(ParamBlockRec* pb) { return Issue(CallKind::Write, pb); }
OSErr PBCloseAsync(ParamBlockRec* pb) { return Issue(CallKind::Close, pb); }

OSErr PBHOpenDFSync(HParamBlockRec* pb) { return RunHere(CallKind::Open, pb); }
OSErr PBReadSync(ParamBlockRec* pb) { return RunHere(CallKind::Read, pb); }
OSErr PBWriteSync(ParamBlockRec* pb) { return RunHere(CallKind::Write, pb); }
OSErr PBCloseSync(ParamBlockRec* pb) { return RunHere(CallKind::Close, pb); }
