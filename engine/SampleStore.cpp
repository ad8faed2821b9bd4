#include "engine/SampleStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/MacMemory.h"

struct TSampleRef::Entry {
    enum class State { loading, filling, ready, failed };

    TSampleStore* store = nullptr;  // null: adopted, found by no key
    TSampleKey key;
    bool listed = false;  // found by its key
    // Set before the entry is handed out, or (a block the helper makes) under
    // the store's mutex once its frames are there; read by holders at any time.
    std::atomic<Handle> block{nullptr};
    Size blockBytes = 0;  // the block the helper is to make
    bool noMemory = false;  // no block could be made for the frames
    TSampleFacts facts;
    std::function<bool(Handle)> fill;
    // Changed only under the store's mutex, except that a holder of a
    // reference may add one (the count cannot be 0 then).
    std::atomic<UInt32> refs{1};
    State state = State::loading;
};

namespace {

using Entry = TSampleRef::Entry;

struct KeyHash {
    std::size_t operator()(const TSampleKey& k) const noexcept {
        UInt64 h = 1469598103934665603ull;
        auto mix = [&h](UInt64 v) {
            h ^= v;
            h *= 1099511628211ull;
        };
        for (const TFileStamp* s : {&k.data, &k.sidecar}) {
            mix(s->device);
            mix(s->inode);
            mix(UInt64(s->size));
            mix(UInt64(s->modified));
            mix(UInt64(s->changed));
        }
        mix(UInt64(UInt32(k.form)));
        mix(k.frameLimit);
        return static_cast<std::size_t>(h);
    }
};

SInt64 Nanoseconds(const struct timespec& t) { return SInt64(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::size_t BlockBytes(const Entry& entry) {
    const Handle block = entry.block.load(std::memory_order_relaxed);
    return block ? static_cast<std::size_t>(GetHandleSize(block)) : 0;
}

void Free(Entry* entry) noexcept {
    DisposeHandle(entry->block.load(std::memory_order_relaxed));
    delete entry;
}

// Runs a sample's fill, making its block first when the loader left that to
// the filling thread; the block is made here (or null when there was no
// memory for it), whether or not the frames could be read.
bool RunFill(const std::function<bool(Handle)>& fill, Handle& block, Size blockBytes) {
    if (!block) {
        if (blockBytes <= 0) return false;
        block = NewHandleToFill(blockBytes);
        if (!block) return false;
        HLockHi(block);
    }
    return fill(block);
}

// While a load holds the helpers, they are woken for fills in batches: a
// wake-up costs the loading thread more than queueing a few more samples.
constexpr std::size_t kFillBatch = 8;
constexpr std::size_t kFillBatchBytes = 4u << 20;

// Helper threads: enough to overlap reads with each other on a busy machine,
// few enough to leave the rest to the host.
unsigned FillThreads() {
    static const unsigned threads = [] {
        const unsigned cores = std::thread::hardware_concurrency();  // reads the system's files each time
        return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
    }();
    return threads;
}

}  // namespace

struct TSampleStore::Helper {
    std::thread thread;
    bool ended = false;
};

struct TSampleStore::State {
    mutable std::mutex mutex;
    std::condition_variable changed;  // a load or a fill ended
    std::condition_variable work;     // a fill was queued, or the last hold went
    std::unordered_map<TSampleKey, Entry*, KeyHash> entries;
    std::deque<Entry*> fills;         // each holds a reference until it has run
    // Helper threads end (detached) when no fill is left: none is left
    // running when the process (or a host that unloads a plug-in) ends.
    std::list<Helper> helpers;
    unsigned running = 0;
    unsigned holds = 0;  // loads that keep the helpers waiting for more
    // Fills queued since the helpers were last woken.
    std::size_t unannounced = 0;
    std::size_t unannouncedBytes = 0;

    // With the mutex held: wakes the helpers for the fills not yet announced.
    void Announce() {
        if (unannounced == 0) return;
        unannounced = 0;
        unannouncedBytes = 0;
        work.notify_all();
    }
    UInt64 loads = 0;
    std::size_t bytes = 0;
};

TSampleRef::TSampleRef(const TSampleRef& other) noexcept : mEntry(other.mEntry) {
    if (mEntry) mEntry->refs.fetch_add(1, std::memory_order_relaxed);
}

void TSampleRef::Reset() noexcept {
    Entry* entry = mEntry;
    mEntry = nullptr;
    if (!entry) return;
    if (entry->store) {
        entry->store->Release(entry);
    } else if (entry->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Free(entry);
    }
}

Ptr TSampleRef::Data() const noexcept {
    const Handle block = mEntry ? mEntry->block.load(std::memory_order_acquire) : nullptr;
    return block ? *block : nullptr;
}

bool TSampleRef::LackedMemory() const {
    if (!mEntry || !mEntry->store) return false;
    std::lock_guard lock(mEntry->store->mState->mutex);
    return mEntry->noMemory;
}

const TSampleFacts& TSampleRef::Facts() const noexcept {
    static const TSampleFacts kNone{};
    return mEntry ? mEntry->facts : kNone;
}

bool TSampleRef::WaitReady() const {
    if (!mEntry) return false;
    if (!mEntry->store) return true;  // adopted samples are read whole
    TSampleStore::State& s = *mEntry->store->mState;
    std::unique_lock lock(s.mutex);
    if (mEntry->state == Entry::State::filling) s.Announce();  // it may wait in the queue for more
    s.changed.wait(lock, [&] { return mEntry->state != Entry::State::filling; });
    return mEntry->state == Entry::State::ready;
}

TSampleStore::TSampleStore() : mState(new State) {}

TSampleStore::~TSampleStore() {
    // Only a store made on its own (a test's) ends; its fills run to their
    // end first, and whatever it still holds goes with it.
    {
        std::unique_lock lock(mState->mutex);
        mState->changed.wait(lock, [&] { return mState->running == 0; });
    }
    for (auto& [key, entry] : mState->entries) Free(entry);
    delete mState;
}

TSampleStore& TSampleStore::Shared() {
    // Never destroyed: an engine deleted late in the process's exit still
    // gives its references back to a live store.
    static TSampleStore* const shared = new TSampleStore;
    return *shared;
}

bool TSampleStore::StampOf(const std::string& path, TFileStamp* stamp) {
    struct stat st {};
    *stamp = TFileStamp{};
    if (::stat(path.c_str(), &st) != 0) return false;
    stamp->device = UInt64(st.st_dev);
    stamp->inode = UInt64(st.st_ino);
    stamp->size = SInt64(st.st_size);
    stamp->modified = Nanoseconds(st.st_mtim);
    stamp->changed = Nanoseconds(st.st_ctim);
    return true;
}

bool TSampleStore::KeyOf(const std::string& path, SInt32 form, UInt32 frameLimit, TSampleKey* key) {
    *key = TSampleKey{};
    if (path.empty() || !StampOf(path, &key->data)) return false;
    StampOf(SidecarPathFor(path), &key->sidecar);  // none: the empty stamp
    key->form = form;
    key->frameLimit = frameLimit;
    return true;
}

TSampleRef TSampleStore::Acquire(const TSampleKey& key, const Loader& load) {
    State& s = *mState;
    std::unique_lock lock(s.mutex);
    for (;;) {
        const auto found = s.entries.find(key);
        if (found == s.entries.end()) break;
        if (found->second->state == Entry::State::loading) {
            s.changed.wait(lock);  // another thread runs its loader; it may also fail
            continue;
        }
        found->second->refs.fetch_add(1, std::memory_order_relaxed);
        return TSampleRef(found->second);
    }
    auto* entry = new Entry;
    entry->store = this;
    entry->key = key;
    entry->listed = true;
    s.entries.emplace(key, entry);
    ++s.loads;
    lock.unlock();

    TSampleBlock block;
    bool ok = false;
    // Whatever the loader does, the entry must stop loading: waiters hang otherwise.
    struct Finish {
        TSampleStore& store;
        Entry* entry;
        TSampleBlock& block;
        bool& ok;
        ~Finish() { store.EndLoad(entry, block, ok); }
    } finish{*this, entry, block, ok};
    ok = load(block) && (block.block != nullptr || (block.fill && block.blockBytes > 0));
    return ok ? TSampleRef(entry) : TSampleRef();
}

void TSampleStore::EndLoad(Entry* entry, TSampleBlock& block, bool ok) noexcept {
    State& s = *mState;
    std::unique_lock lock(s.mutex);
    if (!ok) {
        s.entries.erase(entry->key);
        DisposeHandle(block.block);
        delete entry;
        s.changed.notify_all();
        return;
    }
    entry->block.store(block.block, std::memory_order_relaxed);  // not yet handed out
    entry->blockBytes = block.blockBytes;
    entry->facts = block.facts;
    s.bytes += BlockBytes(*entry);
    entry->state = Entry::State::ready;
    if (block.fill) {
        bool queued = false;
        try {
            s.helpers.remove_if([](const Helper& helper) { return helper.ended; });
            if (s.running < FillThreads()) {
                Helper& helper = s.helpers.emplace_back();
                helper.thread = std::thread([this, &helper] { RunFills(helper); });
                ++s.running;
            }
            s.fills.push_back(entry);
            queued = true;
            ++s.unannounced;
            s.unannouncedBytes += block.block ? BlockBytes(*entry) : std::size_t(block.blockBytes);
            if (s.holds == 0 || s.unannounced >= kFillBatch || s.unannouncedBytes >= kFillBatchBytes) s.Announce();
        } catch (...) {
            // No thread or no room in the queue: this thread reads the frames.
        }
        entry->state = Entry::State::filling;
        if (queued) {
            // A helper reads the frames; the fill keeps the sample alive.
            entry->fill = std::move(block.fill);
            entry->refs.fetch_add(1, std::memory_order_relaxed);
        } else {
            lock.unlock();
            Handle filled = block.block;
            const bool read = RunFill(block.fill, filled, block.blockBytes);
            lock.lock();
            Publish(entry, filled, read);
        }
    }
    if (entry->state == Entry::State::failed) {
        s.entries.erase(entry->key);
        entry->listed = false;
    }
    s.changed.notify_all();
}

void TSampleStore::RunFills(Helper& self) {
    State& s = *mState;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.fills.empty()) {
            if (s.holds == 0) break;
            s.work.wait(lock);
            continue;
        }
        Entry* entry = s.fills.front();
        s.fills.pop_front();
        lock.unlock();
        Handle filled = entry->block.load(std::memory_order_relaxed);
        const bool read = RunFill(entry->fill, filled, entry->blockBytes);
        lock.lock();
        entry->fill = nullptr;
        Publish(entry, filled, read);
        if (!read && entry->listed) {
            // Those who ask again read it again; its holders learn of it in WaitReady.
            s.entries.erase(entry->key);
            entry->listed = false;
        }
        // The fill's reference goes before anyone learns that the frames are
        // there: whoever lets go of the sample next lets go of it whole.
        const bool last = DropReference(entry);
        s.changed.notify_all();
        if (last) {
            lock.unlock();
            Free(entry);
            lock.lock();
        }
    }
    // Nothing of the store is touched after this, under the lock.
    self.thread.detach();
    self.ended = true;
    --s.running;
    s.changed.notify_all();
}

void TSampleStore::Publish(Entry* entry, Handle filled, bool read) noexcept {
    if (entry->block.load(std::memory_order_relaxed) != filled) {
        mState->bytes += filled ? static_cast<std::size_t>(GetHandleSize(filled)) : 0;
        entry->block.store(filled, std::memory_order_release);
    }
    entry->state = read ? Entry::State::ready : Entry::State::failed;
    entry->noMemory = !filled;
}

TSampleRef TSampleStore::Adopt(TSampleBlock&& block) {
    if (block.fill && !RunFill(block.fill, block.block, block.blockBytes)) {
        DisposeHandle(block.block);
        block.block = nullptr;
        return {};
    }
    if (!block.block) return {};
    auto* entry = new Entry;
    entry->block.store(block.block, std::memory_order_relaxed);
    entry->facts = block.facts;
    entry->state = Entry::State::ready;
    block.block = nullptr;
    return TSampleRef(entry);
}

bool TSampleStore::DropReference(Entry* entry) noexcept {
    State& s = *mState;
    if (entry->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
    if (entry->listed) s.entries.erase(entry->key);
    s.bytes -= BlockBytes(*entry);
    return true;
}

void TSampleStore::HoldHelpers() {
    std::lock_guard lock(mState->mutex);
    ++mState->holds;
}

void TSampleStore::ReleaseHelpers() {
    std::lock_guard lock(mState->mutex);
    if (--mState->holds != 0) return;
    // Those waiting wake to end (after the fills still queued).
    mState->unannounced = 0;
    mState->unannouncedBytes = 0;
    mState->work.notify_all();
}

void TSampleStore::Release(Entry* entry) noexcept {
    bool last = false;
    {
        std::lock_guard lock(mState->mutex);
        last = DropReference(entry);
    }
    if (last) Free(entry);
}

std::size_t TSampleStore::Count() const {
    std::lock_guard lock(mState->mutex);
    return mState->entries.size();
}

UInt64 TSampleStore::Loads() const {
    std::lock_guard lock(mState->mutex);
    return mState->loads;
}

std::size_t TSampleStore::Bytes() const {
    std::lock_guard lock(mState->mutex);
    return mState->bytes;
}
