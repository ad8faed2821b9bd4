// dorvu-render's --soundfont: the import runs as its own program
// (dorvu-import, beside this one; the import is built into the application's
// flavour of the model only), started with an argument vector, never through
// a shell, so that no file name can become a command.
#pragma once

#include <string>
#include <sys/types.h>

namespace render {

struct ImportResult {
    std::string firstBank;  // empty: the import made no bank (it has said why)
    double seconds = 0;
};

// Imports font into folder with dorvu-import; its messages go to standard
// error. Descriptors of this program opened without close-on-exec stay open
// in the importer while it runs.
ImportResult ImportSoundFont(const std::string& font, const std::string& folder);

// The importer's process ID while it runs, else 0 (read from any thread).
pid_t RunningImporter();

}  // namespace render
