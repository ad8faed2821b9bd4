// Replacing a document's file as a whole: both forks are written into a fresh
// file in a staging folder beside it and moved into place together
// (StagedSave), so a failed save leaves the old file whole and a crash at any
// instant leaves the old file or the new one.
#include "foundation/windows/CError.h"
#include "foundation/windows/WriteFailures.h"
#include "model/DRDoc.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/StagedSave.h"
#include "platform/powerplant/LFile.h"

namespace {

// Starts the new file with the old resource fork, so that resources the
// document does not write itself (the window position, older records) stay.
OSErr CreateWithOldFork(const FSSpec& staged, const FSSpec& doc, OSType type) {
    OSErr err = FSpCreate(&staged, FourCC("Drvu"), type, 0);
    if (err != noErr) return err;
    std::vector<UInt8> fork;
    if (ReadResourceForkOf(FSSpecToPath(doc), fork) == noErr && !fork.empty()) {
        return WriteResourceForkOf(FSSpecToPath(staged), fork);
    }
    FSpCreateResFile(&staged, FourCC("Drvu"), type, 0);
    return ResError();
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
    FSSpec staged;
    OSErr err = save.Begin(&staged);
    if (err == noErr) err = CreateWithOldFork(staged, spec, GetFileType());
    Boolean written = err == noErr && WriteStagedForks(staged, writeForks);

    if (written) {
        // The document's own forks are closed for the move and opened again after.
        mFile->CloseResourceFork();
        mFile->CloseDataFork();
        err = save.Commit();
        written = err == noErr;
        try {
            mFile->OpenDataFork(fsRdWrPerm);
            if (written || hadResourceFork) mFile->OpenResourceFork(fsRdWrPerm);
        } catch (...) {
            // The file stays closed; the next save opens what it needs.
        }
    }
    if (!written) {
        if (err == dskFulErr) ReportWriteFailure(""_p, err);
        CError::DoError("The file could not be saved; the copy on disk is unchanged:"_p, spec.name);
    }
    return written;
}
