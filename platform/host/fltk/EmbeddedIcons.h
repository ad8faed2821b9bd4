// The host's own PNG icons, embedded into the binary at build time from the
// icons/ folder (see EmbedFiles.cmake).
#pragma once

#include <cstddef>

#include "platform/carbon/MacTypes.h"

namespace fltkhost {

struct EmbeddedFile {
    const UInt8* bytes;
    std::size_t size;
};

extern const EmbeddedFile kStopIconPng;
extern const EmbeddedFile kCautionIconPng;
extern const EmbeddedFile kNoteIconPng;

}  // namespace fltkhost
