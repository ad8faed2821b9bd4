// Asynchronous parameter-block calls on one I/O worker thread.
//
// Issuing is wait-free: a caller reserves a slot in a fixed ring (one atomic
// subtraction, refused when the ring is full), takes a ticket (one atomic
// addition), fills its cell, publishes it with the ticket as sequence number,
// and wakes the worker through an eventfd. Nothing allocates, locks or waits.
// The worker takes cells in ticket order, so calls complete in issue order.
//
// While real-time issuers or pollers are there, issuing wakes nothing (no
// system call): the worker wakes by itself every kPollMillis, takes what was
// issued and runs the pollers. Otherwise it sleeps until woken.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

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
// How long a call issued without a wake-up may wait, and how often pollers
// run: well under a host's shortest buffer period that matters here (a
// recording buffer or a stream ring holds far more than this).
constexpr int kPollMillis = 4;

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
    IOWorker() : mWakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), mThread([this] {
        TakeRealTimePriority();
        Loop();
    }) {}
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
        // A worker that wakes by itself takes the cell within kPollMillis. It
        // keeps waking so until the last real-time issuer has gone, whose end
        // wakes it once more: a cell published before that end (both in one
        // sequentially consistent order) is seen after that wake-up.
        cell.sequence.store(ticket + 1, std::memory_order_seq_cst);
        if (mRealTimeUsers.load(std::memory_order_seq_cst) == 0) Wake();
        return true;
    }

    void BeginRealTime() {
        mRealTimeUsers.fetch_add(1, std::memory_order_seq_cst);
        Wake();  // from now on it wakes by itself
    }
    void EndRealTime() {
        mRealTimeUsers.fetch_sub(1, std::memory_order_seq_cst);
        Wake();
    }

    void AddPoller(TFileIOPoller* poller) {
        {
            std::lock_guard lock(mPollersMutex);
            mPollers.push_back(poller);
        }
        BeginRealTime();
    }
    void RemovePoller(TFileIOPoller* poller) {
        bool found = false;
        {
            // Held by the worker while it polls: taking it waits out a pass.
            std::lock_guard lock(mPollersMutex);
            auto at = std::find(mPollers.begin(), mPollers.end(), poller);
            if (at != mPollers.end()) {
                mPollers.erase(at);
                found = true;
            }
        }
        if (found) EndRealTime();
    }

    void Wake() {
        UInt64 one = 1;
        // An eventfd write only fails when its counter would overflow, which
        // the single reader's drain keeps from happening.
        [[maybe_unused]] ssize_t n = ::write(mWakeFd, &one, sizeof one);
    }

private:
    // The reads that feed streamed voices have the audio's deadlines: on a
    // machine busy with other work a worker of ordinary priority can wait
    // longer than a voice's ring lasts. It asks for the lowest real-time
    // priority, below any audio thread's; where the system does not grant it
    // (no real-time limit for the user) it runs as before. It spends its time
    // waiting on the wake-up or the disk, never spinning.
    static void TakeRealTimePriority() {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        [[maybe_unused]] const int refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }

    UInt64 RunIssued(UInt64 head) {
        for (;;) {
            Cell& cell = mCells[head % kQueueCapacity];
            if (cell.sequence.load(std::memory_order_seq_cst) != head + 1) return head;
            CallKind kind = cell.kind;
            void* block = cell.block;
            ++head;
            mFreeSlots.fetch_add(1, std::memory_order_release);  // the cell is free to reuse
            Complete(kind, block, Run(kind, block));
        }
    }

    void RunPollers() {
        std::lock_guard lock(mPollersMutex);
        for (TFileIOPoller* poller : mPollers) poller->PollOnFileIOWorker();
    }

    // Sleeps until woken, or at most kPollMillis while real-time users are there.
    bool WaitForWork() {
        const bool selfWaking = mRealTimeUsers.load(std::memory_order_seq_cst) > 0;
        pollfd wake{mWakeFd, POLLIN, 0};
        if (::poll(&wake, 1, selfWaking ? kPollMillis : -1) < 0 && errno != EINTR) return false;
        UInt64 count = 0;
        if (::read(mWakeFd, &count, sizeof count) < 0 && errno != EAGAIN && errno != EINTR) return false;
        return true;
    }

    void Loop() {
        UInt64 head = 0;
        for (;;) {
            head = RunIssued(head);
            RunPollers();
            if (mStopping.load(std::memory_order_acquire)) return;
            if (!WaitForWork()) return;
        }
    }

    std::array<Cell, kQueueCapacity> mCells{};
    std::atomic<SInt64> mFreeSlots{SInt64(kQueueCapacity)};
    std::atomic<UInt64> mTail{0};
    std::atomic<bool> mStopping{false};
    std::atomic<int> mRealTimeUsers{0};
    std::mutex mPollersMutex;
    std::vector<TFileIOPoller*> mPollers;  // guarded by mPollersMutex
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
void BeginRealTimeFileIO() { Worker().BeginRealTime(); }
void EndRealTimeFileIO() { Worker().EndRealTime(); }
void AddFileIOPoller(TFileIOPoller* poller) { Worker().AddPoller(poller); }
void RemoveFileIOPoller(TFileIOPoller* poller) { Worker().RemovePoller(poller); }
void WakeFileIOWorker() { Worker().Wake(); }

OSErr PBHOpenDFAsync(HParamBlockRec* pb) { return Issue(CallKind::Open, pb); }
OSErr PBReadAsync(ParamBlockRec* pb) { return Issue(CallKind::Read, pb); }
OSErr PBWriteAsync(ParamBlockRec* pb) { return Issue(CallKind::Write, pb); }
OSErr PBCloseAsync(ParamBlockRec* pb) { return Issue(CallKind::Close, pb); }

OSErr PBHOpenDFSync(HParamBlockRec* pb) { return RunHere(CallKind::Open, pb); }
OSErr PBReadSync(ParamBlockRec* pb) { return RunHere(CallKind::Read, pb); }
OSErr PBWriteSync(ParamBlockRec* pb) { return RunHere(CallKind::Write, pb); }
OSErr PBCloseSync(ParamBlockRec* pb) { return RunHere(CallKind::Close, pb); }
