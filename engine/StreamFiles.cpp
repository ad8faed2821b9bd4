#include "engine/StreamFiles.h"

#include <algorithm>
#include <cstring>

namespace {

// Descriptors the streams leave to the rest of the process (documents,
// sample reads, the audio and display connections, the host's own): when
// fewer are left, an engine's streams keep a single file open and open each
// file for the reads it needs.
constexpr int kDescriptorsLeft = 64;

// Descriptors the streams of every engine of the process keep open.
std::atomic<int> gOpenInProcess{0};

bool SameFile(const FSSpec& a, const FSSpec& b) {
    return a.vRefNum == b.vRefNum && a.parID == b.parID &&
           std::memcmp(a.name, b.name, std::size_t(a.name[0]) + 1) == 0;
}

// FNV-1a over the folder and the name: what tells two files apart.
UInt64 KeyOf(const FSSpec& file) {
    UInt64 key = 0xcbf29ce484222325ull;
    auto mix = [&key](UInt8 byte) { key = (key ^ byte) * 0x100000001b3ull; };
    for (int i = 0; i < 2; ++i) mix(UInt8(UInt16(file.vRefNum) >> (8 * i)));
    for (int i = 0; i < 4; ++i) mix(UInt8(UInt32(file.parID) >> (8 * i)));
    for (int i = 0; i <= file.name[0]; ++i) mix(file.name[i]);
    return key;
}

// An order in which the same file always sorts next to itself.
bool Before(UInt64 keyA, const FSSpec& a, UInt64 keyB, const FSSpec& b) {
    if (keyA != keyB) return keyA < keyB;
    if (a.vRefNum != b.vRefNum) return a.vRefNum < b.vRefNum;
    if (a.parID != b.parID) return a.parID < b.parID;
    return std::lexicographical_compare(a.name + 1, a.name + 1 + a.name[0], b.name + 1, b.name + 1 + b.name[0]);
}

// A failure as one word: the error, and whether the file was another.
constexpr UInt32 kReplacedBit = 0x10000;
UInt32 FailureWord(OSErr error, bool replaced) { return UInt32(UInt16(error)) | (replaced ? kReplacedBit : 0); }

// Which file `file` is now, opened and closed again.
OSErr IdentityOf(const FSSpec& file, ForkIdentity& identity) {
    SInt16 refNum = 0;
    OSErr err = FSpOpenDF(&file, fsRdPerm, &refNum);
    if (err != noErr) return err;
    err = GetForkIdentity(refNum, &identity);
    FSClose(refNum);  // read-only: a close that fails loses nothing
    return err;
}

}  // namespace

void TStreamFiles::Reset(const std::vector<FSSpec>& files, std::vector<TStreamOpenFailure>& unopened) {
    struct Named {
        UInt64 key;
        FSSpec spec;
        ForkIdentity identity;
    };
    std::vector<Named> named;
    named.reserve(files.size());
    for (const FSSpec& file : files) named.push_back(Named{KeyOf(file), file, {}});
    std::sort(named.begin(), named.end(),
              [](const Named& a, const Named& b) { return Before(a.key, a.spec, b.key, b.spec); });
    named.erase(std::unique(named.begin(), named.end(),
                            [](const Named& a, const Named& b) { return a.key == b.key && SameFile(a.spec, b.spec); }),
                named.end());
    // One file open at a time: however many there are, this needs one descriptor.
    named.erase(std::remove_if(named.begin(), named.end(),
                               [&](Named& n) {
                                   const OSErr err = IdentityOf(n.spec, n.identity);
                                   if (err == noErr) return false;
                                   unopened.push_back(TStreamOpenFailure{n.spec, err, false});
                                   return true;
                               }),
                named.end());
    auto entries = std::make_unique<Entry[]>(named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        entries[i].key = named[i].key;
        entries[i].spec = named[i].spec;
        entries[i].identity = named[i].identity;
    }
    Clear();
    mEntries = std::move(entries);
    mCount = named.size();
}

void TStreamFiles::Swap(TStreamFiles& other) noexcept {
    std::swap(mEntries, other.mEntries);
    std::swap(mCount, other.mCount);
    std::swap(mOpen, other.mOpen);
    std::swap(mOpenCount, other.mOpenCount);
    std::swap(mClock, other.mClock);
    const bool waiting = mFailuresWaiting.load(std::memory_order_relaxed);
    mFailuresWaiting.store(other.mFailuresWaiting.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other.mFailuresWaiting.store(waiting, std::memory_order_relaxed);
}

void TStreamFiles::CloseAll() noexcept {
    while (mOpenCount > 0) {
        Entry& entry = At(mOpen[--mOpenCount]);
        // Read-only files: a close that fails loses nothing.
        FSClose(entry.refNum.exchange(0, std::memory_order_relaxed));
        gOpenInProcess.fetch_sub(1, std::memory_order_relaxed);
    }
}

void TStreamFiles::Clear() noexcept {
    CloseAll();
    mEntries.reset();
    mCount = 0;
    mClock = 0;
    mFailuresWaiting.store(false, std::memory_order_relaxed);
}

UInt32 TStreamFiles::Find(const FSSpec& file) const noexcept {
    const UInt64 key = KeyOf(file);
    const Entry* begin = mEntries.get();
    const Entry* end = begin + mCount;
    const Entry* at = std::lower_bound(begin, end, key, [](const Entry& e, UInt64 k) { return e.key < k; });
    for (; at != end && at->key == key; ++at)
        if (SameFile(at->spec, file)) return UInt32(at - begin) + 1;
    return 0;
}

SInt16 TStreamFiles::Open(UInt32 number) noexcept {
    if (number == 0 || number > mCount) return 0;
    Entry& entry = At(number);
    entry.lastRead = ++mClock;
    if (const SInt16 open = entry.refNum.load(std::memory_order_relaxed)) return open;
    while (mOpenCount > 0 && (mOpenCount == kStreamFilesOpen ||
                              gOpenInProcess.load(std::memory_order_relaxed) >= kStreamFilesOpen ||
                              !FileDescriptorsToSpare(kDescriptorsLeft)))
        CloseLeastRecent();
    SInt16 refNum = 0;
    OSErr err = noErr;
    try {
        for (;;) {
            err = FSpOpenDF(&entry.spec, fsRdPerm, &refNum);
            if (err != tmfoErr || mOpenCount == 0) break;
            CloseLeastRecent();  // the process has no descriptor left: one of ours makes room
        }
    } catch (...) {
        err = memFullErr;  // the fork's record could not be made
    }
    if (err != noErr) {
        Note(entry, err, false);
        return 0;
    }
    ForkIdentity now;
    err = GetForkIdentity(refNum, &now);
    if (err != noErr || !(now == entry.identity)) {
        FSClose(refNum);
        Note(entry, err, err == noErr);
        return 0;
    }
    mOpen[mOpenCount++] = number;
    gOpenInProcess.fetch_add(1, std::memory_order_relaxed);
    entry.refNum.store(refNum, std::memory_order_relaxed);
    return refNum;
}

void TStreamFiles::CloseLeastRecent() noexcept {
    int oldest = 0;
    for (int i = 1; i < mOpenCount; ++i)
        if (At(mOpen[i]).lastRead < At(mOpen[oldest]).lastRead) oldest = i;
    Entry& entry = At(mOpen[oldest]);
    mOpen[oldest] = mOpen[--mOpenCount];
    FSClose(entry.refNum.exchange(0, std::memory_order_relaxed));
    gOpenInProcess.fetch_sub(1, std::memory_order_relaxed);
}

void TStreamFiles::Note(Entry& entry, OSErr error, bool replaced) noexcept {
    if (entry.failure.load(std::memory_order_relaxed) != 0) return;  // already noted for this set
    entry.failure.store(FailureWord(error, replaced), std::memory_order_release);
    mFailuresWaiting.store(true, std::memory_order_release);
}

void TStreamFiles::TakeFailures(std::vector<TStreamOpenFailure>& out) {
    if (!mFailuresWaiting.exchange(false, std::memory_order_acq_rel)) return;
    for (std::size_t i = 0; i < mCount; ++i) {
        Entry& entry = mEntries[i];
        const UInt32 failure = entry.failure.load(std::memory_order_acquire);
        if (failure == 0 || entry.reported) continue;
        out.push_back(TStreamOpenFailure{entry.spec, OSErr(UInt16(failure)), (failure & kReplacedBit) != 0});
        entry.reported = true;
    }
}

SInt16 TStreamFiles::OpenRefNum(const FSSpec& file) const noexcept {
    const UInt32 number = Find(file);
    return number ? At(number).refNum.load(std::memory_order_relaxed) : SInt16(0);
}

int TStreamFiles::OpenInProcess() noexcept { return gOpenInProcess.load(std::memory_order_relaxed); }
