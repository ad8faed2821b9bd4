/*
 * StImportWrite scopes one write of an import. Its StHeldErrors holds the messages of the write's
 * steps. Failed drops them and shows one message, either about permission or about a full disk
 * naming the file and folder. The destructor deletes a new file that the write made when the write
 * failed.
 */
#include "model/import/ImportWrites.h"


namespace import {

namespace {

// Less room than this left on the folder's disk after a failed write: the
// disk is full (what the write met is not always passed up as such).
constexpr UInt64 kFullDiskRoom = 1 << 20;

constexpr auto kCanNotWrite = "Error creating new samples. Make sure you have write permission in the chosen folder."_p;

void ToPascal(const std::string& text, Str255 out) {
    out[0] = static_cast<unsigned char>(text.size() < 255 ? text.size() : 255);
    text.copy(reinterpret_cast<char*>(out + 1), out[0]);
}

}  // namespace

StImportWrite::StImportWrite(ConstStr255Param fileName, SInt32 dirID)
    : mFileName(reinterpret_cast<const char*>(fileName + 1), fileName[0]), mDirID(dirID) {}

StImportWrite::StImportWrite(const FSSpec& newFile) : StImportWrite(newFile.name, newFile.parID) {
    // Only the pointer is kept, so the caller's spec must outlive this object; SetFile never sets
    // it.
    mNewFile = &newFile;
}

void StImportWrite::SetFile(const FSSpec& file) {
    mFileName.assign(reinterpret_cast<const char*>(file.name + 1), file.name[0]);
    mDirID = file.parID;
}

StImportWrite::~StImportWrite() {
    if (mFailed && mMade && mNewFile != nullptr) FSpDelete(mNewFile);
}

bool StImportWrite::DiskIsFull(OSErr cause) const {
    if (cause == dskFulErr) return true;
    HVolumeInfo volume;
    // When the volume's info cannot be read, the disk is not taken as full.
    return PBHGetVInfo(kLocalVolumeRefNum, mDirID, &volume) == noErr && volume.freeBytes < kFullDiskRoom;
}

void StImportWrite::Failed(OSErr cause) {
    mFailed = true;
    mHeld.Drop();
    if (!DiskIsFull(cause)) {
        CError::DoError(kCanNotWrite);
        return;
    }
    std::string folder = PathForDirID(mDirID);
    // Paths over 200 bytes shrink to their last component, as in "/x/.../Samples" to "Samples".
    if (folder.size() > 200) folder.erase(0, folder.rfind('/') + 1);  // its name alone
    std::string in = "in ";
    in.append(folder).append(".");
    Str255 fileText, inText;
    ToPascal(mFileName.empty() ? std::string("the imported files") : mFileName, fileText);
    ToPascal(in, inText);
    CError::DoError("The disk is full: Dorvu could not write"_p, fileText, inText,
                    "What was imported before it is in that folder. Free some space on the disk, or import into "
                    "a folder on another disk."_p);
}

}  // namespace import
