// Opening a document's file: an interrupted save finished first, a data fork
// that another program replaced since the last save told to the readers,
// read-only on a locked volume or when the file is refused for writing, the
// resource fork with the permission the data fork got. Revert opens the file
// again the same way.
#include "foundation/windows/CError.h"
#include "foundation/windows/UnreadableFiles.h"
#include "model/DRDoc.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/StagedSave.h"
#include "platform/powerplant/LFile.h"

namespace {

// Runs one open of the file object; the File Manager's code, or noErr.
template <class Open>
OSErr TryOpen(Open open) {
    try {
        open();
        return noErr;
    } catch (const LException& e) {
        return static_cast<OSErr>(e.GetErrorCode());
    }
}

constexpr auto kCannotOpen = "Error opening Dorvu file:"_p;

// The opening message, with what stands in the way when that can be told.
void ReportCannotOpen(const FSSpec& spec) {
    if (!ReportIfUnreadable(kCannotOpen, spec)) CError::DoError(kCannotOpen, spec.name);
}

bool VolumeLocked(const FSSpec& spec) {
    HVolumeInfo info;
    if (PBHGetVInfo(spec.vRefNum, spec.parID, &info) != noErr) return false;
    return (info.attributes & (kVolumeHardwareLockBit | kVolumeSoftwareLockBit)) != 0;
}

}  // namespace

Boolean DRDoc::HasResourceForkQuietly(const FSSpec& spec) {
    try {
        return HasResourceFork(spec);
    } catch (const LException&) {
        return false;
    }
}

Boolean DRDoc::OpenDocumentFile(const FSSpec& spec, SInt8 permission, Boolean& hasResources) {
    hasResources = false;
    StSidecarReads readOnce;  // the stamp, the Finder info, the fork's length and the fork
    // A save cut short between moving its two forks into place is finished
    // first; forks of different saves with nothing to finish open with the
    // data fork as it is (the readers take what still fits of the sidecar).
    const OSErr finished = FinishInterruptedSave(spec);
    mForksUnmatched = finished == forkPairErr;
    if (finished != noErr && !mForksUnmatched) {
        ReportCannotOpen(spec);
        return false;
    }
    // A resources file that is there but cannot be read (a link to nothing,
    // a named pipe, no permission) is said so: the document never opens
    // without the resources it has.
    if (ReportIfUnreadable(kCannotOpen, spec)) return false;
    delete mFile;
    mFile = new LFile(spec);
    mReadOnly = false;

    SInt8 granted = permission;
    OSErr err;
    if (VolumeLocked(spec)) {
        mReadOnly = true;
        granted = fsRdPerm;
        err = TryOpen([&] { mFile->OpenDataFork(fsRdPerm); });
    } else {
        err = TryOpen([&] { mFile->OpenDataFork(granted); });
        if (err == permErr && granted != fsRdPerm) {  // locked, or open for writing elsewhere
            mReadOnly = true;
            granted = fsRdPerm;
            err = TryOpen([&] { mFile->OpenDataFork(fsRdPerm); });
        }
    }
    hasResources = err == noErr && HasResourceForkQuietly(spec);
    if (hasResources) {
        mFile->CloseResourceFork();
        err = TryOpen([&] { mFile->OpenResourceFork(granted); });
    }
    if (err != noErr) {
        ReportCannotOpen(spec);
        return false;
    }
    return true;
}

Boolean DRDoc::ReopenForRevert(const FSSpec& spec, Boolean& hasResources) {
    hasResources = false;
    StSidecarReads readOnce;
    // What the next open would read: a save left to finish is finished first
    // (the data fork open till now is then the one it replaced), and forks of
    // different saves are told to the readers.
    const OSErr finished = FinishInterruptedSave(spec);
    if (finished != noErr && finished != forkPairErr) {
        CError::DoError("The file could not be reverted: the last step of its save still cannot be finished; the document is unchanged:"_p,
                        spec.name);
        return false;
    }
    if (ReportIfUnreadable(kCannotOpen, spec)) return false;  // as an open refuses it
    mForksUnmatched = finished == forkPairErr;
    const SInt8 permission = mReadOnly ? fsRdPerm : fsRdWrPerm;
    mFile->CloseResourceFork();
    OSErr err = TryOpen([&] {
        mFile->CloseDataFork();
        mFile->OpenDataFork(permission);
    });
    hasResources = err == noErr && HasResourceForkQuietly(spec);
    if (hasResources) err = TryOpen([&] { mFile->OpenResourceFork(permission); });
    if (err != noErr) {
        ReportCannotOpen(spec);
        return false;
    }
    return true;
}
