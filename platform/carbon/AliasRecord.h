// The byte format of a version 2 alias record, apart from any file.
//
// Fixed part (150 bytes, big-endian): user type (4), record size (2),
// version 2 (2), alias kind (2), volume name (Str27, 28), volume date (4),
// file-system type (2), disk type (2), parent folder ID (4), file name
// (Str63, 64), file number (4), file date (4), file type (4), creator (4),
// levels from (2) and to (2), volume attributes (4), file-system ID (2),
// 10 reserved bytes. Then tagged extras: tag (2), length (2), data padded to
// an even length; tag -1 with length 0 closes the list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "MacTypes.h"

constexpr std::size_t kAliasFixedSize = 150;

enum AliasTag : SInt16 {
    kAliasTagParentName = 0,
    kAliasTagUnicodeName = 14,
    kAliasTagPosixPath = 18,   // the target's path below its volume's mount point
    kAliasTagMountPoint = 19,  // the volume's mount point
    kAliasTagEnd = -1,
};

struct AliasFields {
    OSType userType = 0;
    SInt16 kind = 0;  // 0 file, 1 folder
    std::string volumeName;
    UInt32 volumeDate = 0;
    UInt16 fsType = 0;
    UInt16 diskType = 0;
    UInt32 parentDirID = 0;
    std::string fileName;  // the fixed part's name
    UInt32 fileNumber = 0;
    UInt32 fileDate = 0;
    OSType fileType = 0;
    OSType creator = 0;
    SInt16 levelsFrom = -1;
    SInt16 levelsTo = -1;
    UInt32 volumeAttributes = 0;
    UInt16 fsID = 0;
    std::optional<std::string> parentName;
    std::optional<std::string> unicodeName;  // tag 14, decoded to UTF-8
    std::optional<std::string> posixPath;
    std::optional<std::string> mountPoint;

    // The target's name: the Unicode name when the record has one.
    const std::string& TargetName() const { return unicodeName ? *unicodeName : fileName; }
    // The target's absolute path from the path and mount-point extras.
    std::optional<std::string> AbsolutePath() const;
};

// Reads a record held in size bytes. False when the record's own size lies
// outside the bytes, a field or extra runs past the record, the version is not
// 2, or the extras are not closed; never reads outside the bytes.
bool ParseAliasRecord(const UInt8* bytes, std::size_t size, AliasFields& out);
// True when ParseAliasRecord would read the record; makes nothing of it.
bool IsWellFormedAliasRecord(const UInt8* bytes, std::size_t size);
// The record's bytes; names longer than their fields are refused (nullopt).
std::optional<std::vector<UInt8>> BuildAliasRecord(const AliasFields& fields);
