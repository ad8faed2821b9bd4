// dorvu-render's temporary folders (where --soundfont imports): each holds a
// marker file that its dorvu-render keeps locked while it runs (and so does
// the importer it starts, which inherits the lock), so that a folder left by
// a run that was killed is known as ours, and as no longer in use, by the
// marker alone, never by its name. SIGINT and SIGTERM end a run that has
// one only after the importer has ended and the folder is removed.
#pragma once

#include <string>

namespace render {

class TemporaryFolder {
public:
    // Makes the folder and its marker in the system's temporary folder;
    // Path() is empty when that failed (why is on standard error).
    TemporaryFolder();
    ~TemporaryFolder();  // removes the folder
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return mPath; }

    // Removes, in the system's temporary folder, the folders of this user
    // whose marker no running program holds. Call before making one.
    static void RemoveStaleFolders();

    // From here on SIGINT and SIGTERM stop the importer, remove the folder and
    // end the program (128 + the signal). Call before any other thread starts.
    void RemoveOnSignals();

    // After a signal, the thread that waits for signals ends the program:
    // the caller (that saw its work cut off) waits for that here.
    static void StopHereIfInterrupted();

private:
    std::string mPath;
    int mMarker = -1;
};

}  // namespace render
