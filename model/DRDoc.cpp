/*
 * Base of the row documents. It provides row hooks that do nothing, a resource-fork test, saving
 * and restoring the user's clipboard around row moves, and the routing of change and sort
 * commands. SaveClip must come before RestoreClip. The handle SaveClip keeps is freed by
 * RestoreClip or, failing that, by the destructor.
 */
#include "model/DRDoc.h"

#include "foundation/windows/CError.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LFile.h"
#include "platform/powerplant/UScrap.h"

FSSpec DRDoc::fLastFile{};
Str63 DRDoc::fLastMissing{};

DRDoc::DRDoc() : DRDocParent(nullptr) {}

DRDoc::DRDoc(LCommander* super, FSSpec* /*file*/) : DRDocParent(super) {}

DRDoc::~DRDoc() {
    if (mSavedClip != nullptr) DisposeHandle(mSavedClip);
#if DORVU_APP
    // Both forks are closed before the save designator completes.
    if (mSaveDesignator && mFile != nullptr) {
        mFile->CloseDataFork();
        mFile->CloseResourceFork();
        mSaveDesignator->CompleteSave();
    }
#endif
}

Boolean DRDoc::IsAssigned(int) { return false; }
void DRDoc::RowToClip(SInt32) {}
void DRDoc::ClipToRow(SInt32) {}
void DRDoc::ClearRow(SInt32) {}
void DRDoc::DoSort(int) {}

void DRDoc::UpdateRow(int row) {
    if (mView != nullptr) mView->UpdateRow(row);
}

Boolean DRDoc::HasResourceFork(const FSSpec& spec) {
    CatInfo info;
    ThrowIfOSErr_(PBGetCatInfo(&spec, &info));
    // A fork of length zero counts as none; a catalog error throws.
    return info.resourceForkLength != 0;
}

// --- Moving rows through the clipboard ---

void DRDoc::SaveClip() {
    mClipSaved = false;  // whatever an earlier move kept is not the user's data now
    if (mSavedClip != nullptr) {
        DisposeHandle(mSavedClip);
        mSavedClip = nullptr;
    }
    // Any earlier saved copy has been freed first. If the allocation fails, the code beeps and
    // nothing is saved.
    mSavedClip = NewHandle(GetClipSize());
    if (mSavedClip == nullptr) {
        SysBeep(1);
        return;
    }
    // If the scrap has no data of this type, mClipSaved stays false, so RestoreClip puts nothing
    // back.
    if (UScrap::GetData(GetClipType(), mSavedClip) > 0) mClipSaved = true;
}

void DRDoc::RestoreClip() {
    if (mClipSaved && mSavedClip != nullptr) {
        // Puts back exactly what the user had, whatever its size.
        UScrap::SetData(GetClipType(), *mSavedClip, GetHandleSize(mSavedClip), true);
    }
    mClipSaved = false;
    if (mSavedClip != nullptr) {
        DisposeHandle(mSavedClip);
        mSavedClip = nullptr;
    }
}

// --- Commands ---

bool DRDoc::ObeyCommand(CommandT command, void* param) {
    if (command == cmd_DocChanged) {
        SetModified(true);
        return true;
    }
    if (command >= cmd_SortColumn1 && command <= cmd_SortColumn9) {
        // Sort commands 1..9 map to columns 1..9; for example, cmd_SortColumn1 + 4 sorts column 5.
        // Column 10 is handled separately below.
        DoSort(static_cast<int>(command - cmd_SortColumn1 + 1));
        return true;
    }
    if (command == cmd_SortColumn10) {
        DoSort(10);
        return true;
    }
#if DORVU_APP
    if (command == cmd_Save || command == cmd_SaveAs) {
        if (!SwitchToWindow()) return true;  // an edit in progress refused: nothing is saved
    }
#endif
    return DRDocParent::ObeyCommand(command, param);
}

#if DORVU_PLUGIN
// Plug-in documents are never untitled windows.
void DRDoc::NameNewDoc() {}
#endif
