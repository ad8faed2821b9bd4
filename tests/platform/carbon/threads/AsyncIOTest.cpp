/*
 * Tests the parameter-block File Manager calls. Async forms queue the block to a worker thread,
 * which sets ioResult and ioActCount and then calls ioCompletion, while the sync forms run on the
 * calling thread and skip the completion. Completion routines receive only the block pointer, so
 * they report through namespace globals. The tests wait on atomic counters bumped with release
 * order before reading those globals. The counters run on across tests, so each test first takes a
 * snapshot and then waits for that value plus its own count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/carbon/Files.h"
#include "tests/platform/carbon/FilesFixture.h"

namespace {

using AsyncIO = CarbonFilesFixture;

// Polls every millisecond and returns false after 20 seconds, so a lost completion fails an ASSERT
// instead of hanging the run.
bool WaitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Acquire pairs with the completions' release increment, so anything written before that increment
// is visible once the target is reached.
bool WaitFor(const std::atomic<int>& counter, int target) {
    return WaitUntil([&] { return counter.load(std::memory_order_acquire) >= target; });
}

// What the completion routines saw; written only by the worker, read after
// the completion counter says they are done.
struct Observed {
    // Base of the block array, used to turn a completed block's address back into its index.
    ParamBlockRec* first = nullptr;
    std::vector<int> order;
    std::atomic<bool> onCallingThread{false};
    std::thread::id caller;
    std::atomic<int> completed{0};
};
// Completions receive only the block, so they reach the test's local Observed through this
// pointer, which must be set before the first issue.
Observed* gObserved = nullptr;

void RecordCompletion(ParamBlockRec* pb) {
    Observed& seen = *gObserved;
    // Pointer difference gives the block's index, so &blocks[3] records 3. The order vector
    // therefore lists indices in completion order.
    seen.order.push_back(int(pb - seen.first));
    if (std::this_thread::get_id() == seen.caller) seen.onCallingThread = true;
    seen.completed.fetch_add(1, std::memory_order_release);
}

std::atomic<int> gOpened{0};
void OpenDone(HParamBlockRec*) { gOpened.fetch_add(1, std::memory_order_release); }

}  // namespace

TEST_F(AsyncIO, ReadsCompleteInIssueOrderOnTheWorker) {
    std::vector<UInt8> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = UInt8(i * 7);
    WriteBytes("sample", bytes);

    HParamBlockRec open;
    open.ioNamePtr = const_cast<StringPtr>("sample"_p);
    open.ioDirID = dirID;
    open.ioPermssn = fsRdPerm;
    open.ioCompletion = OpenDone;
    // gOpened counts opens from every test, so the wait targets this test's one extra.
    int openedBefore = gOpened.load();
    ASSERT_EQ(PBHOpenDFAsync(&open), noErr);
    ASSERT_TRUE(WaitFor(gOpened, openedBefore + 1));
    ASSERT_EQ(open.ioResult.load(), noErr);

    constexpr int kReads = 200;
    auto blocks = std::make_unique<ParamBlockRec[]>(kReads);
    std::vector<std::array<UInt8, 20>> buffers(kReads);
    Observed seen;
    seen.first = blocks.get();
    seen.caller = std::this_thread::get_id();
    gObserved = &seen;
    for (int i = 0; i < kReads; ++i) {
        ParamBlockRec& pb = blocks[i];
        pb.ioCompletion = RecordCompletion;
        pb.ioRefNum = open.ioRefNum.load();
        pb.ioBuffer = reinterpret_cast<Ptr>(buffers[i].data());
        pb.ioReqCount = 20;
        pb.ioPosMode = fsFromStart;
        pb.ioPosOffset = i * 20;  // the last reads run into the end of the file
        ASSERT_EQ(PBReadAsync(&pb), noErr);
    }
    ASSERT_TRUE(WaitFor(seen.completed, kReads));
    EXPECT_FALSE(seen.onCallingThread.load());
    for (int i = 0; i < kReads; ++i) {
        ASSERT_EQ(seen.order[i], i);
        std::size_t offset = std::size_t(i) * 20;
        // The expected count is the full 20 bytes when the range lies inside the file, what
        // remains when it crosses the end, and 0 beyond it. Any short count must come with eofErr.
        std::size_t expected = offset >= bytes.size() ? 0 : std::min<std::size_t>(20, bytes.size() - offset);
        EXPECT_EQ(blocks[i].ioActCount.load(), SInt32(expected)) << i;
        EXPECT_EQ(blocks[i].ioResult.load(), expected == 20 ? noErr : eofErr) << i;
        if (expected > 0) {
            EXPECT_EQ(std::memcmp(buffers[i].data(), bytes.data() + offset, expected), 0) << i;
        }
    }

    ParamBlockRec close;
    close.ioRefNum = open.ioRefNum.load();
    EXPECT_EQ(PBCloseSync(&close), noErr);
    // After the first close the refnum is no longer open, so closing it again gives rfNumErr.
    EXPECT_EQ(PBCloseSync(&close), rfNumErr);
}

namespace {
std::atomic<bool> gWorkerHeld{false};
std::atomic<bool> gReleaseWorker{false};
// Blocks the worker inside a completion until the test releases it, so nothing queued behind can
// run.
void HoldWorker(ParamBlockRec*) {
    gWorkerHeld = true;
    while (!gReleaseWorker.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

TEST_F(AsyncIO, AFullQueueRefusesInsteadOfBlocking) {
    ParamBlockRec holder;
    // A refnum of -1 is never open. Such closes only occupy queue slots and finish with rfNumErr.
    holder.ioRefNum = -1;
    holder.ioCompletion = HoldWorker;
    ASSERT_EQ(PBCloseAsync(&holder), noErr);
    ASSERT_TRUE(WaitUntil([] { return gWorkerHeld.load(); }));

    constexpr int kCapacity = 4096;
    auto blocks = std::make_unique<ParamBlockRec[]>(kCapacity + 1);
    Observed seen;
    seen.first = blocks.get();
    seen.caller = std::this_thread::get_id();
    gObserved = &seen;
    for (int i = 0; i < kCapacity; ++i) {
        blocks[i].ioRefNum = -1;
        blocks[i].ioCompletion = RecordCompletion;
        ASSERT_EQ(PBCloseAsync(&blocks[i]), noErr) << i;
        // An ioResult of 1 marks a request still waiting in the queue.
        EXPECT_EQ(blocks[i].ioResult.load(), 1);  // pending: the worker is held
    }
    blocks[kCapacity].ioCompletion = RecordCompletion;
    // Once the queue is full the 4097th call is refused at once: ioErr is both returned and
    // stored, and no completion follows.
    EXPECT_EQ(PBCloseAsync(&blocks[kCapacity]), ioErr);
    EXPECT_EQ(blocks[kCapacity].ioResult.load(), ioErr);

    gReleaseWorker = true;
    ASSERT_TRUE(WaitFor(seen.completed, kCapacity));
    for (int i = 0; i < kCapacity; ++i) {
        ASSERT_EQ(seen.order[i], i);
        EXPECT_EQ(blocks[i].ioResult.load(), rfNumErr);
    }
    EXPECT_EQ(seen.completed.load(), kCapacity);  // the refused call never completes
}

namespace {
std::atomic<int> gPerThreadCompleted{0};
std::atomic<int> gOutOfOrder{0};
std::vector<int> gLastSeen;  // per issuing thread, touched only by the worker
constexpr int kPerThread = 500;
ParamBlockRec* gManyFirst = nullptr;
void CheckPerThreadOrder(ParamBlockRec* pb) {
    // Each thread's blocks form one contiguous run of 500, so index 1203 belongs to thread 2. Each
    // new index must exceed the last one seen for that thread.
    int index = int(pb - gManyFirst);
    int thread = index / kPerThread;
    if (index <= gLastSeen[std::size_t(thread)]) gOutOfOrder.fetch_add(1);
    gLastSeen[std::size_t(thread)] = index;
    gPerThreadCompleted.fetch_add(1, std::memory_order_release);
}
}  // namespace

TEST_F(AsyncIO, ManyIssuingThreadsKeepTheirOwnOrder) {
    constexpr int kThreads = 4;
    auto blocks = std::make_unique<ParamBlockRec[]>(kThreads * kPerThread);
    gManyFirst = blocks.get();
    // Reset before the issuers start, since only the worker touches it afterwards.
    gLastSeen.assign(kThreads, -1);
    std::vector<std::thread> issuers;
    std::atomic<int> refused{0};
    for (int t = 0; t < kThreads; ++t) {
        issuers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                ParamBlockRec& pb = blocks[t * kPerThread + i];
                pb.ioRefNum = -1;
                pb.ioCompletion = CheckPerThreadOrder;
                if (PBCloseAsync(&pb) != noErr) refused.fetch_add(1);
            }
        });
    }
    // All issuers must finish issuing before the completion count can be awaited.
    for (auto& issuer : issuers) issuer.join();
    EXPECT_EQ(refused.load(), 0);
    ASSERT_TRUE(WaitFor(gPerThreadCompleted, kThreads * kPerThread));
    EXPECT_EQ(gOutOfOrder.load(), 0);
}

TEST_F(AsyncIO, SyncFormsRunOnTheCallingThreadWithoutCompletion) {
    WriteBytes("doc", {});
    HParamBlockRec open;
    open.ioNamePtr = const_cast<StringPtr>("doc"_p);
    open.ioDirID = dirID;
    open.ioPermssn = fsRdWrPerm;
    ASSERT_EQ(PBHOpenDFSync(&open), noErr);
    ParamBlockRec write;
    // A sync call must not run its completion, so any call of this lambda fails the test.
    write.ioCompletion = [](ParamBlockRec*) { FAIL() << "a synchronous call ran its completion"; };
    write.ioRefNum = open.ioRefNum.load();
    write.ioBuffer = const_cast<Ptr>("hello");
    write.ioReqCount = 5;
    write.ioPosMode = fsFromStart;
    EXPECT_EQ(PBWriteSync(&write), noErr);
    EXPECT_EQ(write.ioActCount.load(), 5);
    ParamBlockRec close;
    close.ioRefNum = open.ioRefNum.load();
    EXPECT_EQ(PBCloseSync(&close), noErr);
    EXPECT_EQ(ReadBytes("doc"), (std::vector<UInt8>{'h', 'e', 'l', 'l', 'o'}));

    HParamBlockRec missing;
    missing.ioNamePtr = const_cast<StringPtr>("absent"_p);
    missing.ioDirID = dirID;
    EXPECT_EQ(PBHOpenDFSync(&missing), fnfErr);
    // A failing sync call also stores its error in ioResult.
    EXPECT_EQ(missing.ioResult.load(), fnfErr);
}

namespace {
std::atomic<int> gWritesDone{0};
void CountWrite(ParamBlockRec*) { gWritesDone.fetch_add(1, std::memory_order_release); }

// Opens a data fork of the folder synchronously; its reference number, or 0.
SInt16 OpenDataFork(SInt32 dirID, ConstStr255Param name, SInt8 permission) {
    HParamBlockRec open;
    open.ioNamePtr = const_cast<StringPtr>(name);
    open.ioDirID = dirID;
    open.ioPermssn = permission;
    return PBHOpenDFSync(&open) == noErr ? open.ioRefNum.load() : SInt16(0);
}
}  // namespace

// Writes issued one after another land in issue order; a write to a read-only
// open completes with wrPermErr; the close completes on the worker too.
TEST_F(AsyncIO, WritesAndCloseCompleteInOrderOnTheWorker) {
    WriteBytes("out", {});
    const SInt16 writer = OpenDataFork(dirID, "out"_p, fsRdWrPerm);
    ASSERT_NE(writer, 0);

    constexpr int kWrites = 50;
    const int before = gWritesDone.load();
    auto blocks = std::make_unique<ParamBlockRec[]>(kWrites + 1);
    std::vector<UInt8> expected;
    for (int i = 0; i < kWrites; ++i) {
        static const char kDigits[] = "0123456789";
        ParamBlockRec& pb = blocks[i];
        pb.ioCompletion = CountWrite;
        pb.ioRefNum = writer;
        // Points at a single digit, so write i stores '0' + i % 10 and the file ends as
        // "0123456789" five times.
        pb.ioBuffer = const_cast<Ptr>(kDigits + i % 10);
        pb.ioReqCount = 1;
        pb.ioPosMode = fsAtMark;  // each write follows the one before
        expected.push_back(UInt8('0' + i % 10));
        ASSERT_EQ(PBWriteAsync(&pb), noErr);
    }
    ParamBlockRec& close = blocks[kWrites];
    close.ioCompletion = CountWrite;
    close.ioRefNum = writer;
    ASSERT_EQ(PBCloseAsync(&close), noErr);
    // Fifty writes plus the close, all counted by CountWrite.
    ASSERT_TRUE(WaitFor(gWritesDone, before + kWrites + 1));
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(blocks[i].ioResult.load(), noErr) << i;
        EXPECT_EQ(blocks[i].ioActCount.load(), 1) << i;
    }
    EXPECT_EQ(close.ioResult.load(), noErr);
    EXPECT_EQ(ReadBytes("out"), expected);

    const SInt16 reader = OpenDataFork(dirID, "out"_p, fsRdPerm);
    ASSERT_NE(reader, 0);
    ParamBlockRec refused;
    refused.ioCompletion = CountWrite;
    refused.ioRefNum = reader;
    refused.ioBuffer = const_cast<Ptr>("x");
    refused.ioReqCount = 1;
    // Queuing a write to a read-only open succeeds. The permission failure shows up only later, as
    // wrPermErr in the completion.
    ASSERT_EQ(PBWriteAsync(&refused), noErr);
    ASSERT_TRUE(WaitFor(gWritesDone, before + kWrites + 2));
    EXPECT_EQ(refused.ioResult.load(), wrPermErr);
    ParamBlockRec closeReading;
    closeReading.ioRefNum = reader;
    EXPECT_EQ(PBCloseSync(&closeReading), noErr);
    // The refused write must leave the file exactly as the ordered writes made it.
    EXPECT_EQ(ReadBytes("out"), expected);
}

namespace {
std::atomic<int> gStressCompleted{0};
void CountStress(ParamBlockRec*) { gStressCompleted.fetch_add(1, std::memory_order_release); }
}  // namespace

// The fork table and the directory registry serve the worker and other
// threads at the same time.
TEST_F(AsyncIO, FileTableAndRegistryAreSharedSafelyWithTheWorker) {
    WriteBytes("streamed", std::vector<UInt8>(64 * 1024, 5));
    WriteBytes("edited", std::vector<UInt8>(16, 6));
    HParamBlockRec open;
    open.ioNamePtr = const_cast<StringPtr>("streamed"_p);
    open.ioDirID = dirID;
    open.ioPermssn = fsRdPerm;
    ASSERT_EQ(PBHOpenDFSync(&open), noErr);

    // Sixty-four reads of 1024 bytes at the mark cover the 64 KiB file in order, each landing in
    // its own 1 KiB slice of buffer.
    constexpr int kReads = 64;
    auto blocks = std::make_unique<ParamBlockRec[]>(kReads);
    std::vector<UInt8> buffer(64 * 1024);
    int before = gStressCompleted.load();
    for (int i = 0; i < kReads; ++i) {
        blocks[i].ioRefNum = open.ioRefNum.load();
        blocks[i].ioCompletion = CountStress;
        blocks[i].ioBuffer = reinterpret_cast<Ptr>(buffer.data() + i * 1024);
        blocks[i].ioReqCount = 1024;
        blocks[i].ioPosMode = fsAtMark;  // each read continues where the last ended
        ASSERT_EQ(PBReadAsync(&blocks[i]), noErr);
    }
    std::vector<std::thread> others;
    for (int t = 0; t < 3; ++t) {
        // Three threads open, read and close "edited" and query directory IDs for names such as
        // sub103 (t = 1, i = 13) while the worker is still reading.
        others.emplace_back([&, t] {
            FSSpec spec = Spec("edited");
            for (int i = 0; i < 50; ++i) {
                SInt16 refNum = 0;
                // A failed open just skips the round. The test is about shared tables, not these
                // results.
                if (FSpOpenDF(&spec, fsRdPerm, &refNum) != noErr) continue;
                char bytes[16];
                SInt32 count = 16;
                FSRead(refNum, &count, bytes);
                FSClose(refNum);
                DirIDForPath(folder + "/sub" + std::to_string(t * 100 + i % 10));
            }
        });
    }
    for (auto& other : others) other.join();
    ASSERT_TRUE(WaitFor(gStressCompleted, before + kReads));
    for (int i = 0; i < kReads; ++i) EXPECT_EQ(blocks[i].ioActCount.load(), 1024);
    EXPECT_EQ(buffer, std::vector<UInt8>(64 * 1024, 5));
    // A path with and without a trailing slash must resolve to the same directory ID.
    EXPECT_EQ(DirIDForPath(folder + "/sub5"), DirIDForPath(folder + "/sub5/"));
    ParamBlockRec close;
    close.ioRefNum = open.ioRefNum.load();
    EXPECT_EQ(PBCloseSync(&close), noErr);
}
