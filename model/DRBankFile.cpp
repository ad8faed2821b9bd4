// Opening, saving and reverting a bank file: the document's side of it (its
// file object, permissions, read-only banks, the atomic save); the bytes of
// both forks are BankFile's.
#include "foundation/CError.h"
#include "model/DRBank.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LFile.h"

#if DORVU_DOCUMENTS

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

bool VolumeLocked(const FSSpec& spec) {
    HVolumeInfo info;
    if (PBHGetVInfo(spec.vRefNum, spec.parID, &info) != noErr) return false;
    return (info.attributes & (kVolumeHardwareLockBit | kVolumeSoftwareLockBit)) != 0;
}

Boolean HasResources(const FSSpec& spec) {
    try {
        return DRDoc::HasResourceFork(spec);
    } catch (const LException&) {
        return false;
    }
}

}  // namespace

Boolean DRBank::OpenFile(FSSpec& file, SInt16 permission) {
    delete mFile;
    mFile = new LFile(file);
    mReadOnly = false;

    SInt8 granted = static_cast<SInt8>(permission);
    OSErr err;
    if (VolumeLocked(file)) {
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
    // The resource fork is opened before the data fork is read: it holds the
    // full row count.
    const Boolean hasResources = err == noErr && HasResources(file);
    if (hasResources) {
        mFile->CloseResourceFork();
        err = TryOpen([&] { mFile->OpenResourceFork(granted); });
    }
    if (err != noErr) {
        CError::DoError("Error opening Dorvu file:"_p, file.name);
        return false;
    }

    if (!ReadDocFile(mFile->GetDataForkRefNum(), file)) {
        CError::DoError("Error reading Dorvu file:"_p, file.name);
        return false;
    }
    // Without a resource fork every per-row value keeps Init's cleared value,
    // which leaves every row invalid for loading.
    if (hasResources) ReadResources(mFile->GetResourceForkRefNum());
    if (mView != nullptr) mView->SetTitle(file.name);
    if (!mReadOnly) mIsSpecified = true;
    return true;
}

Boolean DRBank::ReadDocFile(SInt16 refNum, FSSpec& file) {
    const SInt16 resRefNum = mFile != nullptr ? mFile->GetResourceForkRefNum() : -1;
    mBank->rowCount = GetNumRows();
    const Boolean read = bankfile::ReadDataFork(refNum, resRefNum > 0 ? resRefNum : -1, file, *mBank);
    SetNumRows(mBank->rowCount);
    return read;
}

void DRBank::ReadResources(SInt16 resRefNum) {
    FSSpec spec;
    mFile->GetSpecifier(spec);
    mBank->rowCount = GetNumRows();
    Boolean moved = false;
    bankfile::ReadResources(resRefNum, spec, &DRDoc::FindInst, *mBank, &moved);
    // A row whose instrument was searched for holds a new location: the next
    // save writes it.
    if (moved) Changed();
}

void DRBank::DoSave() {
    if (mFile == nullptr) return;
    FSSpec spec;
    mFile->GetSpecifier(spec);
    mBank->rowCount = GetNumRows();
    const Boolean saved = ReplaceFileAtomically([&](SInt16 dataRef, SInt16 resRef) -> Boolean {
        if (!bankfile::WriteDataFork(dataRef, *mBank)) return false;
        return bankfile::WriteResources(resRef, spec, *mBank);
    });
    if (saved) SetModified(false);
}

void DRBank::DoRevert() {
    if (mFile == nullptr) return;
    FSSpec spec;
    mFile->GetSpecifier(spec);
    Boolean hasResources = HasResources(spec);
    if (hasResources) {
        mFile->CloseResourceFork();
        hasResources = TryOpen([&] { mFile->OpenResourceFork(mReadOnly ? fsRdPerm : fsRdWrPerm); }) == noErr;
    }
    ReadDocFile(mFile->GetDataForkRefNum(), spec);  // failures have been reported; the revert goes on
    if (hasResources) ReadResources(mFile->GetResourceForkRefNum());
    SetModified(false);
    if (mView != nullptr) mView->UpdateAllRows();
}

#endif  // DORVU_DOCUMENTS
