// Saving a file's two forks as one: a crash at any instant leaves either the
// whole old file or the whole new one, and opening tells the two apart.
//
// The new file (data fork and sidecar) is written into a work folder beside
// the file, ".dorvu-save-<process>-<n>" (see WorkFolder in FilesInternal.h),
// which the saver keeps locked. Committing stamps the new sidecar with the
// length and a hash of the new data fork and the work folder's name, syncs
// everything and keeps the old sidecar in the work folder (a second link),
// then moves the new sidecar over the old one and the new data fork over the
// old one (two renames, the folder synced after each), and removes the work
// folder. The file may exist or not: saving to a new name and replacing
// another file are the same step. Nothing of the old file goes before the
// new one is in place.
//
// Between the two renames the file's sidecar already says which data fork
// belongs to it, and that data fork waits in the work folder: when the data
// fork's move fails, the old sidecar is put back; when even that fails, the
// save is left to finish (LeftToFinish), and FinishInterruptedSave completes
// the move when the file is next opened, or the next save in the folder
// does. A pair whose stamp does not match its data fork and that no work
// folder explains (another program replaced the data fork) is reported as
// such, and its opener decides what of it to use. Files without a stamp
// (written by other tools and older builds) read as before, and a stamp is
// dropped whenever anything else rewrites the sidecar.
//
// A file reached through a symbolic link is saved at the link's target; the
// link stays a link.
#pragma once

#include <memory>
#include <string>

#include "Files.h"
#include "MacTypes.h"

// The file and its sidecar belong to different saves and nothing is left to
// finish the newer one.
enum : OSErr { forkPairErr = -1320 };

namespace files_internal {
class WorkFolder;
}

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
    // Moves the new file into place as described above. On failure the old
    // file is left whole and the work folder goes, unless LeftToFinish.
    OSErr Commit();
    // True after a Commit whose data fork could not be moved and whose old
    // sidecar could not be put back: the new file is on disk, its sidecar in
    // place and its data fork in the work folder, and the file's next open
    // (or the next save beside it) finishes the move.
    bool LeftToFinish() const { return mLeftToFinish; }
    // True when the file to save exists (a replace rather than a new file).
    bool Replaces() const;

private:
    void Abandon();

    std::string mTarget;  // the file's path, links followed
    std::unique_ptr<files_internal::WorkFolder> mStaging;
    bool mLeftToFinish = false;
};

// Makes the file at spec whole before it is opened: when its sidecar carries
// a save stamp that its data fork does not match, the data fork that matches
// is moved in from the staging folder the stamp names. noErr when the file is
// whole (or has no stamp, or no sidecar that reads); forkPairErr when the
// forks disagree and no matching data fork is found; another code when the
// move itself failed.
OSErr FinishInterruptedSave(const FSSpec& spec);
