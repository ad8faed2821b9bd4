/*
 * Keeps every LDocument in one process-wide list: documents join it when constructed and leave it
 * when destroyed, and FindByFileSpec searches it. Closing and quitting first ask about unsaved
 * changes through SaveChangesFirst. Close then gives up duty and schedules deletion, and mClosing
 * makes repeat calls do nothing. LSingleDoc owns one window and one file and deletes both.
 */
#include "platform/powerplant/LDocument.h"

#include <algorithm>
#include <cstring>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/LFile.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDeferred.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/UNavServicesDialogs.h"

namespace {
std::vector<LDocument*>& Documents() {
    // A function-local static, so the list exists before the first document registers.
    static std::vector<LDocument*> documents;
    return documents;
}
}  // namespace

LDocument::LDocument(LCommander* super) : LCommander(super) { Documents().push_back(this); }

LDocument::~LDocument() {
    auto& list = Documents();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<LDocument*>& LDocument::GetDocumentList() { return Documents(); }

LDocument* LDocument::FindByFileSpec(const FSSpec& spec) {
    // Returns the earliest-registered document that uses the spec.
    for (LDocument* doc : Documents())
        if (doc->UsesFileSpec(spec)) return doc;
    return nullptr;
}

StringPtr LDocument::GetDescriptor(Str255 outName) const {
    outName[0] = 0;
    return outName;
}

bool LDocument::SaveChangesFirst(bool quitting) {
    // An unmodified document closes without asking.
    if (!mIsModified) return true;
    Str255 name;
    GetDescriptor(name);
    switch (UNavServicesDialogs::AskSaveChanges(name, nullptr, quitting)) {
        case answer_Save: {
            if (mIsSpecified) {
                DoSave();
                return !mIsModified;  // a save that failed (and said so) keeps the document
            }
            FSSpec spec;
            // A document never saved asks for a file; cancelling that dialog keeps the document
            // open.
            return AskSaveAs(spec, false);
        }
        case answer_DontSave: return true;
        // Cancel, or any other answer, keeps the document.
        default: return false;
    }
}

void LDocument::AttemptClose(bool) {
    // Ignored while already closing, or when the user cancels the save question.
    if (mClosing || !SaveChangesFirst(false)) return;
    Close();
}

void LDocument::DoAEClose(const AEDesc&) { AttemptClose(false); }

bool LDocument::AttemptQuitSelf(SInt32) {
    // A refusal here stops the whole quit walk in AttemptQuit.
    if (!SaveChangesFirst(true)) return false;
    Close();
    return true;
}

void LDocument::Close() {
    if (mClosing) return;
    mClosing = true;
    // Gives up duty before deletion, so the target moves to the supercommander.
    ResignDuty();
    PP::DeleteWhenSafe(this);
}

bool LDocument::AskSaveAs(FSSpec& outSpec, bool recordIt) {
    UNavServicesDialogs::LFileDesignator designator;
    designator.SetFileType(GetFileType());
    Str255 name;
    GetDescriptor(name);
    // Returns false when the user cancels the file dialog; nothing is written.
    if (!designator.AskDesignateFile(name)) return false;
    designator.GetFileSpec(outSpec);
    if (recordIt) SendAESaveAs(outSpec, GetFileType(), false);
    DoAESave(outSpec, GetFileType());
    designator.CompleteSave();
    return true;
}

void LDocument::DoAESave(FSSpec&, OSType) {}

void LDocument::SendSelfAE(AEEventClass, AEEventID, bool) {}

void LDocument::SendAESaveAs(FSSpec&, OSType, bool) {}

bool LDocument::ObeyCommand(CommandT command, void* param) {
    switch (command) {
        case cmd_Close: AttemptClose(true); return true;
        case cmd_Save:
            if (mIsSpecified) {
                DoSave();
            } else {
                FSSpec spec;
                AskSaveAs(spec, true);
            }
            return true;
        case cmd_SaveAs: {
            FSSpec spec;
            AskSaveAs(spec, true);
            return true;
        }
        case cmd_Revert: DoRevert(); return true;
        case cmd_Print:
        case cmd_PrintOne: DoPrint(); return true;
        case cmd_PageSetup: PP::GetHost().PageSetup(); return true;
        default: return LCommander::ObeyCommand(command, param);
    }
}

void LDocument::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                  Str255 outName) {
    switch (command) {
        case cmd_Close:
        case cmd_SaveAs:
        case cmd_Print:
        case cmd_PrintOne:
        case cmd_PageSetup: outEnabled = true; break;
        // Save is enabled for a modified document or one never saved; Revert needs both modified
        // and saved before.
        case cmd_Save: outEnabled = mIsModified || !mIsSpecified; break;
        case cmd_Revert: outEnabled = mIsModified && mIsSpecified; break;
        default: LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
    }
}

// --- LSingleDoc ---

LSingleDoc::~LSingleDoc() {
    // The window is deleted only if UDesktop still knows it.
    if (mWindow && UDesktop::IsKnown(mWindow)) delete mWindow;
    mWindow = nullptr;
    delete mFile;
    mFile = nullptr;
}

bool LSingleDoc::UsesFileSpec(const FSSpec& spec) const { return mFile && mFile->UsesSpecifier(spec); }

StringPtr LSingleDoc::GetDescriptor(Str255 outName) const {
    if (mWindow) return mWindow->GetDescriptor(outName);
    return LDocument::GetDescriptor(outName);
}

bool LSingleDoc::AllowSubRemoval(LCommander* sub) {
    // When its own window asks to go, the document closes itself and its window and refuses the
    // plain removal.
    if (sub != mWindow) return true;
    AttemptClose(true);
    return false;
}

void LSingleDoc::Close() {
    if (mClosing) return;
    // The window is hidden right away, while the deletion waits.
    if (mWindow) mWindow->Hide();
    LDocument::Close();
}
