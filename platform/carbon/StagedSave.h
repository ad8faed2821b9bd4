// Saving a file's two forks as one: a crash at any instant leaves either the
// whole old file or the whole new one, and opening tells the two apart.
//
// The new file (data fork and sidecar) is written into a hidden staging
// folder beside the file, ".dorvu-save-<process>-<n>", which the saver keeps
// locked. Committing stamps the new sidecar with the length and a hash of the
// new data fork and the staging folder's name, syncs everything, then moves
// the new sidecar over the old one and the new data fork over the old one
// (two renames, the folder synced after each), and removes the staging
// folder. Between the two renames the file's sidecar already says which data
// fork belongs to it, and that data fork waits in the staging folder:
// FinishInterruptedSave completes the move when the file is next opened, or
// the next save in the folder does. Any other pair whose stamp does not match
// its data fork is refused. Files without a stamp (written by other tools and
// older builds) read as before, and a stamp is dropped whenever anything else
// rewrites the sidecar.
//
// A file reached through a symbolic link is saved at the link's target; the
// link stays a link.
#pragma once

#include <string>

#include "Files.h"
#include "MacTypes.h"

// The file and its sidecar belong to different saves and nothing is left to
// finish the newer one.
enum : OSErr { forkPairErr = -1320 };

class StagedSave {
public:
    explicit StagedSave(const FSSpec& file);
    ~StagedSave();  // abandons a save that was not committed
    StagedSave(const StagedSave&) = delete;
    StagedSave& operator=(const StagedSave&) = delete;

    // Makes the staging folder (cleaning up what crashed saves left beside the
    // file first) and gives the spec of the new file inside it, which does not
    // exist yet. The caller creates it and writes both forks, then closes them.
    OSErr Begin(FSSpec* staged);
    // Moves the new file into place as described above; on failure the old
    // file is left whole (or, if even the undoing failed, finished at its next
    // open) and the staging folder goes.
    OSErr Commit();

private:
    void Abandon();

    std::string mTarget;       // the file's path, links followed
    std::string mStaging;      // the staging folder's path, empty before Begin
    int mStagingLock = -1;     // a descriptor of the staging folder holding its lock
};

// Makes the file at spec whole before it is opened: when its sidecar carries
// a save stamp that its data fork does not match, the data fork that matches
// is moved in from the staging folder the stamp names. noErr when the file is
// whole (or has no stamp, or no sidecar that reads); forkPairErr when the
// forks disagree and no matching data fork is found; another code when the
// move itself failed.
OSErr FinishInterruptedSave(const FSSpec& spec);
