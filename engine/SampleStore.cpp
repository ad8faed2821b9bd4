#include "engine/SampleStore.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/MacMemory.h"

struct TSampleRef::Entry {
    TSampleStore* store = nullptr;  // null: adopted, found by no key
    TSampleKey key;
    Handle block = nullptr;
    TSampleFacts facts;
    // Changed only under the store's mutex, except that a holder of a
    // reference may add one (the count cannot be 0 then).
    std::atomic<UInt32> refs{1};
    bool loading = false;
};

namespace {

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

void Free(TSampleRef::Entry* entry) noexcept {
    DisposeHandle(entry->block);
    delete entry;
}

std::size_t BlockBytes(const TSampleRef::Entry& entry) {
    return entry.block ? static_cast<std::size_t>(GetHandleSize(entry.block)) : 0;
}

}  // namespace

struct TSampleStore::State {
    mutable std::mutex mutex;
    std::condition_variable loaded;
    std::unordered_map<TSampleKey, TSampleRef::Entry*, KeyHash> entries;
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

Ptr TSampleRef::Data() const noexcept { return mEntry && mEntry->block ? *mEntry->block : nullptr; }

const TSampleFacts& TSampleRef::Facts() const noexcept {
    static const TSampleFacts kNone{};
    return mEntry ? mEntry->facts : kNone;
}

TSampleStore::TSampleStore() : mState(new State) {}

TSampleStore::~TSampleStore() {
    // Only a store made on its own (a test's) ends; whatever it still holds
    // goes with it.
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
    TSampleRef::Entry* entry = nullptr;
    for (;;) {
        const auto found = s.entries.find(key);
        if (found == s.entries.end()) break;
        if (found->second->loading) {
            s.loaded.wait(lock);  // another thread reads it; it may also fail
            continue;
        }
        found->second->refs.fetch_add(1, std::memory_order_relaxed);
        return TSampleRef(found->second);
    }
    entry = new TSampleRef::Entry;
    entry->store = this;
    entry->key = key;
    entry->loading = true;
    s.entries.emplace(key, entry);
    ++s.loads;
    lock.unlock();

    TSampleBlock block;
    bool ok = false;
    // Whatever the loader does, the entry must stop loading: waiters hang otherwise.
    struct Finish {
        State& s;
        TSampleRef::Entry* entry;
        TSampleBlock& block;
        bool& ok;
        ~Finish() {
            std::lock_guard guard(s.mutex);
            entry->loading = false;
            if (ok) {
                entry->block = block.block;
                entry->facts = block.facts;
                s.bytes += BlockBytes(*entry);
            } else {
                s.entries.erase(entry->key);
                DisposeHandle(block.block);
                delete entry;
            }
            s.loaded.notify_all();
        }
    } finish{s, entry, block, ok};
    ok = load(block) && block.block != nullptr;
    return ok ? TSampleRef(entry) : TSampleRef();
}

TSampleRef TSampleStore::Adopt(TSampleBlock&& block) {
    if (!block.block) return {};
    auto* entry = new TSampleRef::Entry;
    entry->block = block.block;
    entry->facts = block.facts;
    block.block = nullptr;
    return TSampleRef(entry);
}

void TSampleStore::Release(TSampleRef::Entry* entry) noexcept {
    State& s = *mState;
    {
        std::lock_guard lock(s.mutex);
        if (entry->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        s.entries.erase(entry->key);
        s.bytes -= BlockBytes(*entry);
    }
    Free(entry);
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
