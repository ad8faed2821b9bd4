// Alias Manager: version 2 alias records with POSIX-path and mount-point extras.
#pragma once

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
OSErr GetAliasInfo(AliasHandle alias, SInt16 index, Str63 theString);
// The alias record's own size field, or 0 when it is too small for a record.
// Reads bytes 4 and 5 only: callers check the size against the bytes they hold
// (ValidateAliasRecord) before using the record.
UInt16 GetAliasSizeFromPtr(const void* aliasBytes);
// Checks a record's fields against the bytes that hold it (our own helper).
bool ValidateAliasRecord(const void* bytes, std::size_t size);
