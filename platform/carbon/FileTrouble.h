// Why a file a spec names cannot be read as a file: what the file system says
// of the file itself and of its sidecar ("._name", its Finder info and
// resources), for messages that tell the user what happened and what to do.
#pragma once

#include <string>

#include "Files.h"

enum class FileTrouble {
    None,
    Missing,       // nothing of that name (a sidecar that is not there is no trouble)
    Folder,
    NamedPipe,
    Device,
    Socket,
    LinkToNothing,  // a symbolic link whose target is not there
    LinkLoop,       // a symbolic link that leads back to itself
    NoPermission,   // this user may not read it
};

struct FileTroubles {
    FileTrouble file = FileTrouble::None;
    FileTrouble sidecar = FileTrouble::None;
    std::string linkTarget;  // where a link to nothing points, for the message
    bool Any() const { return file != FileTrouble::None || sidecar != FileTrouble::None; }
};

// Looks at the file and its sidecar without opening anything that could wait
// (a named pipe, a device). A sidecar is looked at only when the file itself
// is one that can be read.
FileTroubles TroublesOf(const FSSpec& spec);

// A trouble in words: what happened, as a sentence on the file or on its
// resources file (when `ofSidecar`), and what the user can do. The sidecar's
// name is given for the message to name it.
struct TroubleWords {
    std::string what;    // "It is a named pipe (FIFO), not a file."
    std::string advice;  // "Open the instrument or bank file itself."
};
TroubleWords WordsFor(const FSSpec& spec, const FileTroubles& troubles);
