// The sample files of an engine's streamed zones, and the descriptors the
// I/O worker keeps open on them. When a load ends each file is opened once
// and closed again, to see that it can be read and to note which file it is.
// The worker opens a file when a voice needs its frames and keeps it open
// for the next reads, closing the one read least recently when the streams
// of the process hold kStreamFilesOpen descriptors or the process runs short
// of them: the descriptors needed do not grow with the files a bank streams.
// A file that will not open when the worker needs it (deleted, moved), or
// that is no longer the file the load read, is noted for the control thread
// to report as the load's failures are.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/SystemLimits.h"
#include "platform/carbon/Files.h"

// A streamed zone's file that would not open, and why; `replaced`: it opened
// but is another file than the one the load read (its frames would not
// follow the part in memory).
struct TStreamOpenFailure {
    FSSpec file;
    OSErr error = noErr;
    bool replaced = false;
};

class TStreamFiles {
public:
    TStreamFiles() = default;
    ~TStreamFiles() { Clear(); }
    TStreamFiles(const TStreamFiles&) = delete;
    TStreamFiles& operator=(const TStreamFiles&) = delete;

    // --- Control thread, while the worker uses neither set ---
    // Makes this the set of `files` (each once), opening and closing each to
    // note which file it is. A file that will not open is left out (its
    // zones play their resident part only) and added to `unopened`.
    void Reset(const std::vector<FSSpec>& files, std::vector<TStreamOpenFailure>& unopened);
    void Swap(TStreamFiles& other) noexcept;
    // Every descriptor closed; the files stay in the set.
    void CloseAll() noexcept;
    // Every descriptor closed and the set emptied.
    void Clear() noexcept;

    // --- Any thread while the set stays as it is; they allocate nothing and
    // call no one ---
    // The file's number in the set (1 up), 0 when it is not in it.
    UInt32 Find(const FSSpec& file) const noexcept;
    // The file of a number Find gave.
    const FSSpec& Spec(UInt32 number) const noexcept { return At(number).spec; }
    std::size_t Count() const noexcept { return mCount; }

    // --- I/O worker ---
    // A reference number to read file `number` through, opened now when it
    // is not open; 0 (the failure noted) when it will not open or is another
    // file than the load read. Valid until the next Open.
    SInt16 Open(UInt32 number) noexcept;

    // --- Failures the worker met ---
    // Any thread: some were noted that no one has taken yet.
    bool FailuresWaiting() const noexcept { return mFailuresWaiting.load(std::memory_order_acquire); }
    // Control thread: hands them over, each file once between two Resets.
    void TakeFailures(std::vector<TStreamOpenFailure>& out);

    // --- Any thread, for tests and figures ---
    // The reference number the worker has `file` open under now, 0 when none.
    SInt16 OpenRefNum(const FSSpec& file) const noexcept;
    // Descriptors the streams of all engines of the process keep open now.
    static int OpenInProcess() noexcept;

private:
    struct Entry {
        UInt64 key = 0;
        FSSpec spec;
        ForkIdentity identity;           // the file as the load ended
        std::atomic<SInt16> refNum{0};   // open on the worker, 0 when not
        std::atomic<UInt32> failure{0};  // noted by the worker, 0 when none
        UInt64 lastRead = 0;             // the worker's clock when it was last asked for
        bool reported = false;           // control thread
    };
    Entry& At(UInt32 number) const noexcept { return mEntries[number - 1]; }
    void CloseLeastRecent() noexcept;
    void Note(Entry& entry, OSErr error, bool replaced) noexcept;

    std::unique_ptr<Entry[]> mEntries;  // ordered by key
    std::size_t mCount = 0;
    // The worker's (and the control thread's while the worker does not use
    // the set): the numbers of the files open now, and its clock.
    UInt32 mOpen[kStreamFilesOpen] = {};
    int mOpenCount = 0;
    UInt64 mClock = 0;
    std::atomic<bool> mFailuresWaiting{false};
};
