// The process-wide store of loaded sample data. Every engine of the process
// (the application's, each plug-in instance's) takes its zones' sample data
// from here: a sample is read once, in each form that is asked for, and
// shared by every zone, slot and engine that plays it; it is freed when the
// last reference to it goes.
//
// A sample is found by its key: the identity of its file (device, inode,
// size, modification and change times of the data fork and of the resource
// fork's sidecar) and the form it was read in (the reader and the frames
// asked for: the whole sample or the head of a streamed one; channels and
// conversion follow from the file's own header, which the identity covers).
// A file that was replaced or rewritten has another identity and is read
// again; what engines still play of the old one stays theirs.
//
// Threads: Acquire, and copying or dropping references, may be called from
// any number of control threads at once. Loaders may leave the reading of
// the frames to the store's helper threads (a few, made when first needed
// and kept for the process), so that one load reads several samples at once.
// The render call never calls the store: it only reads data pointers that
// its engine published under the render gate, once their frames were read,
// and those stay valid while the engine holds their reference.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/carbon/MacTypes.h"

// Identity of one file as the file system gives it; size -1: no such file.
struct TFileStamp {
    UInt64 device = 0;
    UInt64 inode = 0;
    SInt64 size = -1;
    SInt64 modified = 0;  // nanoseconds
    SInt64 changed = 0;   // nanoseconds (inode change: a rename or a rewrite)
    bool operator==(const TFileStamp&) const = default;
};

struct TSampleKey {
    TFileStamp data;     // the data fork
    TFileStamp sidecar;  // the resource fork's sidecar, size -1 when there is none
    SInt32 form = 0;     // how the sample is read: the reader, or a 'snd ' resource ID
    UInt32 frameLimit = 0;  // frames read at most
    bool operator==(const TSampleKey&) const = default;
};

// What a loader found about a sample, kept with its data.
struct TSampleFacts {
    UInt16 bytesPerSample = 0;  // 1..4
    SInt16 channels = 0;        // 1 or 2 in memory
    UInt32 frames = 0;          // frames in memory
    UInt32 totalFrames = 0;     // frames of the whole sample
    UInt32 loopStart = 0;
    UInt32 loopEnd = 0;         // inclusive; both 0: no loop
    float rate = 0;
    SInt16 rootKey = 60;
    // Where a streamed sample's frames lie in its data fork.
    UInt32 dataOffset = 0;
    UInt8 bigEndian = 0;
};

// A sample as a loader hands it over: the engine's block (four lead bytes,
// then little-endian interleaved frames), owned, and its facts. A loader may
// leave the reading of the frames to the store's helper threads: it then sets
// fill, which reads them into the block (false when they could not be read),
// and either makes the block itself or leaves block empty and gives its size
// in blockBytes, and the helper makes it too. The latter keeps the loading
// thread out of the memory map while the helpers fill pages of it; such a
// sample's data pointer is null until its frames are there. fill runs on a
// helper thread: it must not use what another thread may change (the
// Resource Manager, alerts).
struct TSampleBlock {
    Handle block = nullptr;
    Size blockBytes = 0;  // the block a helper makes, when block is empty
    TSampleFacts facts;
    std::function<bool(Handle block)> fill;
};

class TSampleStore;

// A counted reference to one stored sample. Empty references hold nothing.
class TSampleRef {
public:
    TSampleRef() = default;
    TSampleRef(const TSampleRef& other) noexcept;
    TSampleRef(TSampleRef&& other) noexcept : mEntry(other.mEntry) { other.mEntry = nullptr; }
    TSampleRef& operator=(TSampleRef other) noexcept {
        std::swap(mEntry, other.mEntry);
        return *this;
    }
    ~TSampleRef() { Reset(); }

    void Reset() noexcept;
    explicit operator bool() const noexcept { return mEntry != nullptr; }
    // The block: four lead bytes, then the frames; null for an empty reference.
    // While the frames are being read (see WaitReady) the pointer is final
    // but the frames are not there yet, or, for a block that the helper
    // makes, null until they are.
    Ptr Data() const noexcept;
    // Control thread: waits until the frames are all there; false when they
    // could not be read (the sample is never to be played then) or for an
    // empty reference.
    bool WaitReady() const;
    // After WaitReady said no: true when it was for want of memory for the
    // block (rather than frames that could not be read).
    bool LackedMemory() const;
    const TSampleFacts& Facts() const noexcept;
    bool SameSample(const TSampleRef& other) const noexcept { return mEntry == other.mEntry; }

    struct Entry;  // the store's record of one sample

private:
    friend class TSampleStore;
    explicit TSampleRef(Entry* entry) noexcept : mEntry(entry) {}
    Entry* mEntry = nullptr;
};

class TSampleStore {
public:
    // Fills block (with its facts) or says why not (its own message) and
    // returns false.
    using Loader = std::function<bool(TSampleBlock& block)>;

    static TSampleStore& Shared();

    // The stamp of the file at path; false when there is no such file.
    static bool StampOf(const std::string& path, TFileStamp* stamp);
    // The key of a sample file (its data fork and its sidecar) read in form,
    // at most frameLimit frames; false when the file cannot be found.
    static bool KeyOf(const std::string& path, SInt32 form, UInt32 frameLimit, TSampleKey* key);

    // The stored sample of key, loaded by load when no one holds it yet; an
    // empty reference when the load fails. While one thread runs the loader
    // of a key, others that ask for it wait for it. A sample whose frames are
    // still being read is handed out at once: WaitReady before playing it.
    // A sample whose frames could not be read is found by no key any more.
    TSampleRef Acquire(const TSampleKey& key, const Loader& load);
    // A sample that no key finds (data that is not a file's): the reference
    // owns it (its frames read at once); an empty reference when block has
    // none or its frames could not be read.
    static TSampleRef Adopt(TSampleBlock&& block);

    // Control thread: while a load holds the helpers, a helper thread whose
    // queue runs dry waits for the next fill rather than ending; a load hands
    // them samples one at a time, and a thread made for each would cost more
    // than many of the reads. Without holds the helpers end when the queue is
    // empty (none is left running when a host unloads a plug-in). Every
    // HoldHelpers is followed by one ReleaseHelpers, before the store ends.
    void HoldHelpers();
    void ReleaseHelpers();

    // Figures for tests and benchmarks: samples held, loads run so far, and
    // the bytes of data held.
    std::size_t Count() const;
    UInt64 Loads() const;
    std::size_t Bytes() const;

    TSampleStore();
    ~TSampleStore();
    TSampleStore(const TSampleStore&) = delete;
    TSampleStore& operator=(const TSampleStore&) = delete;

private:
    friend class TSampleRef;
    struct State;
    struct Helper;
    void EndLoad(TSampleRef::Entry* entry, TSampleBlock& block, bool ok) noexcept;
    // With the mutex held: a fill has ended; filled is the block it read into.
    void Publish(TSampleRef::Entry* entry, Handle filled, bool read) noexcept;
    void RunFills(Helper& self);
    // With the mutex held: true when that was the last reference (the entry
    // is then found no more and is the caller's to free).
    bool DropReference(TSampleRef::Entry* entry) noexcept;
    void Release(TSampleRef::Entry* entry) noexcept;
    State* mState;
};
