/*
 * Gives the plug-in document base its empty defaults, and a destructor that closes and deletes the
 * one file a document owns.
 */
#include "model/DRDocBase.h"

#include "platform/powerplant/LFile.h"

DRDocBase::DRDocBase() = default;

DRDocBase::DRDocBase(LCommander*) {}

DRDocBase::~DRDocBase() {
    // A host loads many documents over its life: each must give its files back.
    if (mFile != nullptr) {
        mFile->CloseDataFork();
        mFile->CloseResourceFork();
        delete mFile;
        mFile = nullptr;
    }
}

// These stubs answer as a document that acts on nothing: no command is obeyed, AttemptQuitSelf
// returns false, GetDescriptor returns null, and UsesFileSpec matches no file.
bool DRDocBase::ObeyCommand(CommandT, void*) { return false; }
void DRDocBase::AttemptClose(Boolean) {}
bool DRDocBase::AttemptQuitSelf(SInt32) { return false; }
void DRDocBase::SetModified(Boolean) {}
void DRDocBase::FindCommandStatus(CommandT, Boolean&, Boolean&, UInt16&, Str255) {}
StringPtr DRDocBase::GetDescriptor(Str255) const { return nullptr; }
Boolean DRDocBase::UsesFileSpec(const FSSpec&) const { return false; }
void DRDocBase::DoSave() {}
void DRDocBase::TakeOffDuty() {}
