// One write of an import: a sample file, an instrument, a bank, or the
// flush of them all at the end. The files an import writes are all new, so
// when one cannot be written nothing of the user's "is unchanged on disk"
// and a full disk is no matter of permissions: the messages the write's
// steps raise are held, and a failure is told in the import's own words:
// what happened, to which file, in which folder, and what the user can do.
#pragma once

#include <string>

#include "foundation/windows/CError.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

namespace import {

class StImportWrite {
public:
    // fileName: the file being written (empty: the import's files as a whole).
    StImportWrite(ConstStr255Param fileName, SInt32 dirID);
    // A new file the write makes itself: once MadeFile says it was made
    // (never a file that was there before), what was made of it goes when
    // the write fails (as this scope ends, after what has it open).
    explicit StImportWrite(const FSSpec& newFile);
    ~StImportWrite();
    void MadeFile() { mMade = true; }
    // The file being written, once it is known: one the user chooses as the
    // write begins (an import's Save As).
    void SetFile(const FSSpec& file);
    StImportWrite(const StImportWrite&) = delete;
    StImportWrite& operator=(const StImportWrite&) = delete;

    // The write failed; cause is what it met when known (noErr: not known).
    // Shows the import's one message; what the steps said is dropped.
    void Failed(OSErr cause);

private:
    bool DiskIsFull(OSErr cause) const;

    std::string mFileName;
    SInt32 mDirID;
    const FSSpec* mNewFile = nullptr;
    bool mMade = false;
    bool mFailed = false;
    StHeldErrors mHeld;  // let through when the write does not fail
};

}  // namespace import
