// Opening, saving and reverting a bank file: the document's side of it (its
// file object, permissions, read-only banks, the atomic save); the bytes of
// both forks are BankFile's.
#include "foundation/windows/CError.h"
#include "model/BankFile.h"
#include "model/DRBank.h"
#include "model/InstFileFormat.h"
#include "model/ResourceBytes.h"
#include "model/UnmatchedForks.h"
#include "platform/powerplant/LFile.h"

Boolean DRBank::OpenFile(FSSpec& file, SInt16 permission) {
    // The resource fork is opened before the data fork is read: it holds the
    // full row count.
    Boolean hasResources = false;
    if (!OpenDocumentFile(file, static_cast<SInt8>(permission), hasResources)) return false;
    {
        // One message naming the file when the data fork cannot be read (see
        // DRInst::OpenFile).
        StHeldErrors held;
        if (!ReadDocFile(mFile->GetDataForkRefNum(), file)) {
            held.Drop();
            CError::DoError("Error reading Dorvu file:"_p, file.name);
            return false;
        }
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
    // A data fork that another program replaced takes the settings only of
    // the rows they were saved for.
    bankfile::RowsToRead rows;
    if (mForksUnmatched) {
        std::vector<UInt8> aliases;
        GetResourceBytes(resRefNum, instfile::kAliasType, kBankResID, kBankMaxRows * (1 + 65535), aliases);
        std::vector<std::string> names;
        for (int r = 0; r < mBank->rowCount; ++r) {
            const ConstStr255Param name = mBank->rows[r].file.name;
            names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
        }
        rows = RowsSavedForTheirFiles(aliases, names);
    }
    bankfile::ReadResources(resRefNum, spec, &DRDoc::FindInst, *mBank, &moved, rows);
    if (mForksUnmatched) {
        ReportUnmatchedForks(spec.name, rows);
        moved = true;  // the next save writes both forks as one again
    }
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
    Boolean hasResources = false;
    if (!ReopenForRevert(spec, hasResources)) return;
    ReadDocFile(mFile->GetDataForkRefNum(), spec);  // failures have been reported; the revert goes on
    if (hasResources) ReadResources(mFile->GetResourceForkRefNum());
    SetModified(mForksUnmatched);  // as an open marks forks of different saves
    if (mView != nullptr) mView->UpdateAllRows();
}
