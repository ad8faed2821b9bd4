// Alias Manager: version 2 alias records with POSIX-path and mount-point extras.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

#include "Files.h"
#include "MacTypes.h"

struct AliasRecord {
    OSType userType;
    UInt16 aliasSize;
};
using AliasPtr = AliasRecord*;
using AliasHandle = AliasRecord**;

enum : SInt16 { asiAliasName = -1, asiParentName = -2, asiZoneName = -3, asiServerName = -4, asiVolumeName = -5 };

// Makes an alias to target (which need not exist yet), relative to fromFile when given.
OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias);
// Finds the target: by POSIX path, then by name beside fromFile (or the recorded folder).
OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged);

// Resolves the aliases of one referring file (ResolveAlias for each), doing
// once what they share: the referring file's path, the folders their targets
// lie in, and the files found (rows often share one). A target found where
// its record says it is costs one stat; the other places are worked out only
// when it is not there. For one run of lookups on one thread: a folder
// renamed or a file removed meanwhile is not noticed.
class AliasResolver {
public:
    explicit AliasResolver(const FSSpec* fromFile);
    OSErr Resolve(AliasHandle alias, FSSpec* target, Boolean* wasChanged);
    // A record held in size bytes (never read past them).
    OSErr Resolve(const void* record, std::size_t size, FSSpec* target, Boolean* wasChanged);

private:
    bool FoundAt(const std::string& path, FSSpec* target);
    std::string mFromPath;  // empty: no referring file
    std::string mFolder;  // the folder of the last target found, and its directory ID
    SInt32 mFolderID = 0;
    std::unordered_set<std::string> mFound;  // paths found to exist
};
OSErr GetAliasInfo(AliasHandle alias, SInt16 index, Str63 theString);
// The alias record's own size field, or 0 when it is too small for a record.
// Reads bytes 4 and 5 only: callers check the size against the bytes they hold
// (ValidateAliasRecord) before using the record.
UInt16 GetAliasSizeFromPtr(const void* aliasBytes);
// Checks a record's fields against the bytes that hold it (our own helper).
bool ValidateAliasRecord(const void* bytes, std::size_t size);
