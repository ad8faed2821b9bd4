// Replacing a document's file as a whole: both forks are written into a fresh
// file beside it, flushed, and exchanged with the old file in one step, so a
// failed save leaves the old file whole.
#include <string>
#include <unistd.h>

#include "foundation/CError.h"
#include "model/DRDoc.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/LFile.h"

#if DORVU_DOCUMENTS

namespace {

// A hidden name beside the document that file choosers and folder scans skip.
FSSpec TempSpecBeside(const FSSpec& doc) {
    FSSpec temp = doc;
    const std::string name = ".dorvu-save-" + std::to_string(::getpid());
    temp.name[0] = static_cast<unsigned char>(name.size());
    name.copy(reinterpret_cast<char*>(temp.name + 1), name.size());
    return temp;
}

// Starts the new file with the old resource fork, so that resources the
// document does not write itself (the window position, older records) stay.
OSErr CreateWithOldFork(const FSSpec& temp, const FSSpec& doc, OSType type) {
    FSpDelete(&temp);  // a leftover of an interrupted save
    OSErr err = FSpCreate(&temp, FourCC("Drvu"), type, 0);
    if (err != noErr) return err;
    std::vector<UInt8> fork;
    if (ReadResourceForkOf(FSSpecToPath(doc), fork) == noErr && !fork.empty()) {
        return WriteResourceForkOf(FSSpecToPath(temp), fork);
    }
    FSpCreateResFile(&temp, FourCC("Drvu"), type, 0);
    return ResError();
}

}  // namespace

Boolean DRDoc::ReplaceFileAtomically(
    const std::function<Boolean(SInt16 dataRef, SInt16 resRef)>& writeForks) {
    if (mFile == nullptr) return false;  // nothing to save into
    FSSpec spec;
    mFile->GetSpecifier(spec);
    const FSSpec temp = TempSpecBeside(spec);

    // What the document has written to its open fork must be on disk before it is copied.
    const bool hadResourceFork = mFile->GetResourceForkRefNum() != -1;
    if (hadResourceFork) UpdateResFile(mFile->GetResourceForkRefNum());
    OSErr err = CreateWithOldFork(temp, spec, GetFileType());
    Boolean written = false;
    if (err == noErr) {
        SInt16 dataRef = 0;
        err = FSpOpenDF(&temp, fsRdWrPerm, &dataRef);
        const SInt16 resRef = err == noErr ? FSpOpenResFile(&temp, fsRdWrPerm) : -1;
        if (err == noErr && resRef == -1) err = ResError() != noErr ? ResError() : OSErr(ioErr);
        if (err == noErr) written = writeForks(dataRef, resRef);
        if (resRef != -1) {
            UpdateResFile(resRef);
            if (ResError() != noErr) written = false;
            CloseResFile(resRef);
        }
        if (dataRef != 0) {
            if (FSFlushFork(dataRef) != noErr) written = false;
            FSClose(dataRef);
        }
    }

    if (written) {
        // The document's own forks are closed for the exchange and opened again after.
        mFile->CloseResourceFork();
        mFile->CloseDataFork();
        err = FSpExchangeFiles(&temp, &spec);
        written = err == noErr;
        try {
            mFile->OpenDataFork(fsRdWrPerm);
            if (written || hadResourceFork) mFile->OpenResourceFork(fsRdWrPerm);
        } catch (...) {
            // The file stays closed; the next save opens what it needs.
        }
    }
    FSpDelete(&temp);
    if (!written) {
        CError::DoError("The file could not be saved; the copy on disk is unchanged:"_p, spec.name);
    }
    return written;
}

#endif  // DORVU_DOCUMENTS
