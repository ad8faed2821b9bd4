#include "engine/StreamFiles.h"

#include <algorithm>
#include <cstring>

namespace {

// Descriptors a load's streams leave to the rest of the process (documents,
// sample reads, the audio and display connections): a bank with more long
// samples than the process may open streams the rest from memory only.
constexpr int kDescriptorsLeft = 64;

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

}  // namespace

void TStreamFiles::KeepOpen(const std::vector<FSSpec>& files, std::vector<TStreamOpenFailure>& unopened) {
    std::vector<Entry> kept;
    kept.reserve(files.size());
    for (const FSSpec& file : files) kept.push_back(Entry{KeyOf(file), file, 0});
    std::sort(kept.begin(), kept.end(),
              [](const Entry& a, const Entry& b) { return Before(a.key, a.spec, b.key, b.spec); });
    kept.erase(std::unique(kept.begin(), kept.end(),
                           [](const Entry& a, const Entry& b) { return a.key == b.key && SameFile(a.spec, b.spec); }),
               kept.end());
    for (Entry& e : kept) {
        e.refNum = Find(e.spec);  // already open: kept as it is
        if (e.refNum != 0) continue;
        const OSErr err =
            FileDescriptorsToSpare(kDescriptorsLeft) ? FSpOpenDF(&e.spec, fsRdPerm, &e.refNum) : OSErr(tmfoErr);
        if (err == noErr) continue;
        e.refNum = 0;
        unopened.push_back(TStreamOpenFailure{e.spec, err});
    }
    for (const Entry& e : mEntries)
        if (std::none_of(kept.begin(), kept.end(), [&](const Entry& k) { return k.refNum == e.refNum; }))
            FSClose(e.refNum);
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const Entry& e) { return e.refNum == 0; }), kept.end());
    mEntries = std::move(kept);
}

void TStreamFiles::CloseAll() noexcept {
    // Read-only files: a close that fails loses nothing.
    for (const Entry& e : mEntries) FSClose(e.refNum);
    mEntries.clear();
}

SInt16 TStreamFiles::Find(const FSSpec& file) const noexcept {
    const UInt64 key = KeyOf(file);
    auto at = std::lower_bound(mEntries.begin(), mEntries.end(), key,
                               [](const Entry& e, UInt64 k) { return e.key < k; });
    for (; at != mEntries.end() && at->key == key; ++at)
        if (SameFile(at->spec, file)) return at->refNum;
    return 0;
}

bool TStreamFiles::Holds(SInt16 refNum) const noexcept {
    return refNum != 0 && std::any_of(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return e.refNum == refNum; });
}
