/*
 * Keeps each row's file in step with the alias record it was read with. Setting a different file
 * drops the record, and resolving a 'FALS' entry takes both the file and the record. Writing an
 * entry prefers a fresh alias and falls back to the kept record.
 */
#include "model/FileAliasEntries.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/carbon/MacMemory.h"

void SetRowFile(FSSpec& file, FileReference& reference, const FSSpec& to) {
    // Compares the length byte and the name bytes, so a change of volume, folder or name alone
    // clears the record.
    const bool same = to.vRefNum == file.vRefNum && to.parID == file.parID &&
                      std::memcmp(to.name, file.name, std::size_t(file.name[0]) + 1) == 0;
    if (!same) reference.clear();
    file = to;
}

bool TakeResolvedAlias(AliasResolver& resolver, const instfile::AliasEntry& entry, FSSpec& file,
                       FileReference& reference) {
    FSSpec target;
    Boolean changed = false;
    if (resolver.Resolve(entry.alias, entry.aliasSize, &target, &changed) != noErr) return false;
    file.vRefNum = target.vRefNum;
    file.parID = target.parID;
    std::memcpy(file.name, target.name, sizeof file.name);
    reference.assign(entry.alias, entry.alias + entry.aliasSize);
    return true;
}

bool AppendAliasEntry(std::vector<UInt8>& out, const FSSpec& docSpec, const FSSpec& file,
                      const FileReference& readWith) {
    // An unnamed file writes a lone zero byte, which AliasWalker reads as an entry without alias;
    // this counts as success.
    if (file.name[0] == 0) {
        out.push_back(0);
        return true;
    }
    AliasHandle made = nullptr;
    const FSSpec* from = file.vRefNum == docSpec.vRefNum ? &docSpec : nullptr;
    const OSErr err = NewAlias(from, &file, &made);
    const auto dispose = [](AliasHandle h) { DisposeHandle(reinterpret_cast<Handle>(h)); };
    const std::unique_ptr<AliasRecord*, decltype(dispose)> alias(made, dispose);
    if (err == noErr && alias) {
        const Handle h = reinterpret_cast<Handle>(alias.get());
        const auto* bytes = reinterpret_cast<const UInt8*>(*h);
        // The record's own size field is capped at the handle's size, so an oversized field never
        // makes the copy read past the handle.
        const std::size_t size = std::min<std::size_t>(GetAliasSizeFromPtr(bytes), std::size_t(GetHandleSize(h)));
        if (size > 0) {
            out.push_back(file.name[0]);
            out.insert(out.end(), bytes, bytes + size);
            return true;
        }
    }
    if (readWith.empty()) {
        out.push_back(0);
        return false;
    }
    // The leading byte is the current name's length; AliasWalker only needs it to be 1..127 to
    // expect a record after it.
    out.push_back(file.name[0]);
    out.insert(out.end(), readWith.begin(), readWith.end());
    return true;
}
