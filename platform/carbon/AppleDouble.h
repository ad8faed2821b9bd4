// AppleDouble sidecars: "._name" beside a file holds its Finder info (entry 9)
// and resource fork (entry 2), as macOS writes them on foreign disks. A sidecar
// that holds a bare resource fork (as some Linux tools write it) is read too.
#pragma once

#include <string>
#include <vector>

#include "Files.h"
#include "MacTypes.h"

// The sidecar path of a file path: "/a/b/name" -> "/a/b/._name".
std::string SidecarPathFor(const std::string& filePath);

// Reads the resource fork of the file at filePath. No sidecar, or an empty fork
// entry, gives noErr and an empty fork. A malformed sidecar gives mapReadErr.
OSErr ReadResourceForkOf(const std::string& filePath, std::vector<UInt8>& fork);

// Replaces the resource fork, keeping the Finder info; written beside, flushed
// and renamed over the old sidecar, so a failed write leaves the old one whole.
// A sidecar that cannot be read is left as it is and its error returned; one
// that is malformed is replaced whole.
OSErr WriteResourceForkOf(const std::string& filePath, const std::vector<UInt8>& fork);

// Finder info from the sidecar; false when there is none (or it has no entry 9).
bool ReadFinderInfoOf(const std::string& filePath, FInfo& info);
OSErr WriteFinderInfoOf(const std::string& filePath, const FInfo& info);

// While one lives on a thread, a sidecar that thread reads again is taken
// from the first read as long as the file is still the same one (device,
// inode, size, modification and change times): opening a document looks at
// its sidecar several times (the save stamp, the Finder info, the fork's
// length, the fork), and each look would read and parse it whole. Scopes
// nest; the outermost keeps the reads until it ends.
class StSidecarReads {
public:
    StSidecarReads();
    ~StSidecarReads();
    StSidecarReads(const StSidecarReads&) = delete;
    StSidecarReads& operator=(const StSidecarReads&) = delete;

    struct Kept;

private:
    bool mOutermost;
    std::vector<Kept> mKept;  // the outermost scope's
};

// Parsing and building sidecar bytes (for the fuzz target and tests).
struct AppleDoubleContents {
    bool hasFinderInfo = false;
    FInfo finderInfo;
    std::vector<UInt8> resourceFork;
    // The stamp a whole-file save leaves (StagedSave.h); other readers skip
    // the entry. Changes to the sidecar through the calls above drop it.
    std::vector<UInt8> saveStamp;
};
// The entry ID of the save stamp: IDs from 0x80000000 on are free for
// programs' own entries.
constexpr UInt32 kSaveStampEntryID = 0x80000000u | 0x44535631u;  // 'DSV1' with the top bit
// False when the bytes are not a valid sidecar; never reads past size.
bool ParseAppleDouble(const UInt8* bytes, std::size_t size, AppleDoubleContents& out);
std::vector<UInt8> BuildAppleDouble(const AppleDoubleContents& contents);
