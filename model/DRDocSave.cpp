// Replacing a document's file as a whole: both forks are written into a fresh
// file in a work folder beside it and moved into place together
// (StagedSave), so a failed save leaves the old file whole and a crash at any
// instant leaves the old file or the new one. Saving under a new name, or
// over another file, is the same step. What the alert of a failed save says
// is what is on disk.
#include "foundation/windows/CError.h"
#include "foundation/windows/WriteFailures.h"
#include "model/DRDoc.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/StagedSave.h"
#include "platform/powerplant/LFile.h"

namespace {

// Starts the new file with the old resource fork, so that resources the
// document does not write itself (the window position, older records) stay;
// a file of its own (doc null) starts with an empty one.
OSErr CreateWithOldFork(const FSSpec& staged, const FSSpec* doc, OSType type) {
    OSErr err = FSpCreate(&staged, FourCC("Drvu"), type, 0);
    if (err != noErr) return err;
    std::vector<UInt8> fork;
    if (doc != nullptr && ReadResourceForkOf(FSSpecToPath(*doc), fork) == noErr && !fork.empty()) {
        return WriteResourceForkOf(FSSpecToPath(staged), fork);
    }
    FSpCreateResFile(&staged, FourCC("Drvu"), type, 0);
    return ResError();
}

// Says what a save that did not end in place left on disk.
void ReportUnfinishedSave(const StagedSave& save, bool replacing, OSErr err, ConstStr255Param name) {
    if (err == dskFulErr) ReportWriteFailure(""_p, err);
    // A folder the user may not write in (or a read-only disk) refuses the work folder or the move.
    if (err == permErr) CError::DoError("Dorvu may not write there: the folder (or its disk) does not let you write in it."_p);
    if (save.LeftToFinish())
        CError::DoError("The file was saved, but its last step could not be finished; it is finished the next time the file is opened:"_p,
                        name);
    else if (replacing)
        CError::DoError("The file could not be saved; the copy on disk is unchanged:"_p, name);
    else
        CError::DoError("The file could not be saved; no file was made:"_p, name);
}

// Writes both forks of the staged file; false when any part failed.
Boolean WriteStagedForks(const FSSpec& staged,
                         const std::function<Boolean(SInt16 dataRef, SInt16 resRef)>& writeForks) {
    SInt16 dataRef = 0;
    OSErr err = FSpOpenDF(&staged, fsRdWrPerm, &dataRef);
    const SInt16 resRef = err == noErr ? FSpOpenResFile(&staged, fsRdWrPerm) : -1;
    Boolean written = err == noErr && resRef != -1 && writeForks(dataRef, resRef);
    if (resRef != -1) {
        UpdateResFile(resRef);
        if (ResError() != noErr) written = false;
        CloseResFile(resRef);
    }
    if (dataRef != 0) {
        if (FSFlushFork(dataRef) != noErr) written = false;
        FSClose(dataRef);
    }
    return written;
}

}  // namespace

Boolean DRDoc::ReplaceFileAtomically(
    const std::function<Boolean(SInt16 dataRef, SInt16 resRef)>& writeForks) {
    if (mFile == nullptr) return false;  // nothing to save into
    FSSpec spec;
    mFile->GetSpecifier(spec);

    // What the document has written to its open fork must be on disk before it is copied.
    const bool hadResourceFork = mFile->GetResourceForkRefNum() != -1;
    if (hadResourceFork) UpdateResFile(mFile->GetResourceForkRefNum());
    StHeldErrors oneAlert(StHeldErrors::Shown::Together);  // what a failed save met, and that it failed, in one alert
    StagedSave save(spec);
    const bool replacing = save.Replaces();
    FSSpec staged;
    OSErr err = save.Begin(&staged);
    if (err == noErr) err = CreateWithOldFork(staged, mSavingToNewFile ? nullptr : &spec, GetFileType());
    Boolean written = err == noErr && WriteStagedForks(staged, writeForks);

    if (written) {
        // The document's own forks are closed for the move and opened again after.
        mFile->CloseResourceFork();
        mFile->CloseDataFork();
        err = save.Commit();
        written = err == noErr || save.LeftToFinish();
        try {
            mFile->OpenDataFork(fsRdWrPerm);
            if (written || hadResourceFork) mFile->OpenResourceFork(fsRdWrPerm);
        } catch (...) {
            // The file stays closed; the next save opens what it needs.
        }
    }
    if (!written || save.LeftToFinish()) ReportUnfinishedSave(save, replacing, err, spec.name);
    return written;
}
