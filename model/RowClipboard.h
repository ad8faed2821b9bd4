// Moving one row's clipboard record through the scrap, for both document kinds.
#pragma once

#include <cstddef>

#include "platform/carbon/MacTypes.h"

// Puts the record on the clipboard as its only entry.
void PutRowClip(OSType type, const UInt8* record, std::size_t size);

// Copies a whole record of type from the clipboard into record. False when
// the entry is missing or shorter (the row then stays as it is), and after a
// beep when there is no memory for it.
bool GetRowClip(OSType type, UInt8* record, std::size_t size);
