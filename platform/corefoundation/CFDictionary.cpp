/*
 * Mutable dictionaries kept as a vector of retained key-value pairs in insertion order. Every
 * lookup is a linear scan with CFEqual, so keys match only by content and only within the same
 * type. The public functions check the type ID, ignore the allocator, capacity and callback
 * records, and forward to Find, Set and Remove. The destructor releases each key and value still
 * held.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "CFDictionary.h"
#include "CFObject.h"

// Only the addresses of these records are passed around; CFDictionaryCreateMutable never reads
// their contents.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};

namespace cf {

class Dictionary final : public Object {
public:
    Dictionary() : Object(kDictionaryTypeID, OperationsOf<Dictionary>()) {}
    ~Dictionary() {
        for (auto& [key, value] : mEntries) {
            CFRelease(key);
            CFRelease(value);
        }
    }
    using Entry = std::pair<CFTypeRef, CFTypeRef>;
    std::vector<Entry>::const_iterator Find(CFTypeRef key) const {
        return std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return CFEqual(e.first, key); });
    }
    const std::vector<Entry>& Entries() const { return mEntries; }

    void Set(CFTypeRef key, CFTypeRef value) {
        // The new value is retained before the old one is released. Storing the value a key
        // already holds therefore never drops its count to zero in between.
        CFRetain(value);
        auto found = Find(key);
        if (found != mEntries.end()) {
            auto& slot = mEntries[static_cast<std::size_t>(found - mEntries.begin())];
            CFRelease(slot.second);
            slot.second = value;
            return;
        }
        // Only a new entry retains its key; replacing a value keeps the key object that was stored
        // first.
        mEntries.emplace_back(CFRetain(key), value);
    }
    void Remove(CFTypeRef key) {
        auto found = Find(key);
        if (found == mEntries.end()) return;
        CFTypeRef k = found->first, v = found->second;
        // The entry is erased before the release calls, so the vector no longer points at objects
        // those calls may destroy.
        mEntries.erase(found);
        CFRelease(k);
        CFRelease(v);
    }
    bool EqualTo(const Dictionary& o) const {
        // Equal sizes, plus every key here found in the other with an equal value, mean the same
        // entries. This holds because Set keeps keys within one dictionary distinct under CFEqual.
        if (o.mEntries.size() != mEntries.size()) return false;
        for (const auto& [key, value] : mEntries) {
            auto found = o.Find(key);
            if (found == o.mEntries.end() || !CFEqual(found->second, value)) return false;
        }
        return true;
    }
    // The count serves as the hash, which agrees with EqualTo because equal dictionaries have
    // equal counts.
    CFHashCode HashValue() const { return mEntries.size(); }

private:
    std::vector<Entry> mEntries;
};

namespace {

// Small dictionaries (a plug-in's saved state has a handful of entries): a
// vector in insertion order keeps the written property lists stable.

const Dictionary* AsDictionary(CFDictionaryRef ref) { return Cast<Dictionary>(ref, kDictionaryTypeID); }
Dictionary* AsMutableDictionary(CFMutableDictionaryRef ref) {
    return const_cast<Dictionary*>(Cast<Dictionary>(ref, kDictionaryTypeID));
}

}  // namespace
}  // namespace cf

CFTypeID CFDictionaryGetTypeID() { return cf::kDictionaryTypeID; }

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*) {
    return reinterpret_cast<CFMutableDictionaryRef>(static_cast<cf::Object*>(new cf::Dictionary));
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
    const cf::Dictionary* d = cf::AsDictionary(dictionary);
    return d ? static_cast<CFIndex>(d->Entries().size()) : 0;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value) {
    const cf::Dictionary* d = cf::AsDictionary(dictionary);
    if (d == nullptr || key == nullptr) return false;
    auto found = d->Find(key);
    if (found == d->Entries().end()) return false;
    // The value is not retained for the caller. A null out-pointer just tests for presence, which
    // is how CFDictionaryContainsKey uses it.
    if (value) *value = found->second;
    return true;
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
    const void* value = nullptr;
    CFDictionaryGetValueIfPresent(dictionary, key, &value);
    return value;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key) {
    return CFDictionaryGetValueIfPresent(dictionary, key, nullptr);
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
    cf::Dictionary* d = cf::AsMutableDictionary(dictionary);
    if (d != nullptr && key != nullptr && value != nullptr) d->Set(key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key) {
    cf::Dictionary* d = cf::AsMutableDictionary(dictionary);
    if (d != nullptr && key != nullptr) d->Remove(key);
}

void CFDictionaryApplyFunction(CFDictionaryRef dictionary, CFDictionaryApplierFunction applier, void* context) {
    const cf::Dictionary* d = cf::AsDictionary(dictionary);
    if (d == nullptr || applier == nullptr) return;
    for (const auto& [key, value] : d->Entries()) applier(key, value, context);
}
