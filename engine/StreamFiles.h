// The sample files of an engine's streamed zones, each opened once when a
// load ends and kept open until the next load ends or the engine unloads: a
// voice starts streaming without opening anything.
#pragma once

#include <vector>

#include "platform/carbon/Files.h"

// A streamed zone's file that would not open when a load ended, and why.
struct TStreamOpenFailure {
    FSSpec file;
    OSErr error;
};

class TStreamFiles {
public:
    TStreamFiles() = default;
    ~TStreamFiles() { CloseAll(); }
    TStreamFiles(const TStreamFiles&) = delete;
    TStreamFiles& operator=(const TStreamFiles&) = delete;

    // Control thread, while no one looks the files up: keeps open exactly the
    // files named (each once), opening those not open yet, as long as the
    // process keeps descriptors to spare. A file that will not open is left
    // out (its zones play their resident part only) and added to `unopened`.
    void KeepOpen(const std::vector<FSSpec>& files, std::vector<TStreamOpenFailure>& unopened);
    void CloseAll() noexcept;

    // Any thread while the set stays as it is: the file's reference number,
    // 0 when it is not open. Allocates nothing.
    SInt16 Find(const FSSpec& file) const noexcept;
    bool Holds(SInt16 refNum) const noexcept;
    std::size_t Count() const noexcept { return mEntries.size(); }

private:
    struct Entry {
        UInt64 key;
        FSSpec spec;
        SInt16 refNum;
    };
    std::vector<Entry> mEntries;  // ordered by key
};
