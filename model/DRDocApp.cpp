// What documents do in the application only: closing and quitting that let
// an edit in progress finish first, saving under a new name, and untitled names.
#include "model/DRDoc.h"
#if DORVU_APP

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "model/DRDoc.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/LFile.h"
#include "platform/powerplant/LPrintout.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDesktop.h"

namespace {

constexpr OSType kAnyType = 0x2A2A2A2A;  // '****'

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// String index of the application's list 1000: 1 the first untitled name, 2
// the base of the numbered ones. Without the list, "untitled" and "untitled ".
std::string UntitledName(int index) {
    std::string text = index == 1 ? "untitled" : "untitled ";
    Handle list = GetResource(FourCC("STR#"), 1000);
    if (list == nullptr) return text;
    const UInt8* p = reinterpret_cast<const UInt8*>(*list);
    const std::size_t size = static_cast<std::size_t>(GetHandleSize(list));
    std::size_t offset = 2;
    for (int i = 1; size >= 2 && i <= endian::LoadBE16(p) && offset < size; ++i) {
        const std::size_t length = p[offset];
        if (offset + 1 + length > size) break;
        if (i == index) {
            text.assign(reinterpret_cast<const char*>(p + offset + 1), length);
            break;
        }
        offset += 1 + length;
    }
    ReleaseResource(list);
    return text;
}

bool WindowNamed(const std::string& name) {
    for (LWindow* window : UDesktop::Windows()) {
        Str255 title{};
        window->GetDescriptor(title);
        if (Text(title) == name) return true;
    }
    return false;
}

}  // namespace

Boolean DRDoc::SwitchToWindow() {
    if (mWindow == nullptr) return true;
    return LCommander::SwitchTarget(mWindow);
}

void DRDoc::AttemptClose(bool recordIt) {
    if (!SwitchToWindow()) return;
    LSingleDoc::AttemptClose(recordIt);
}

bool DRDoc::AttemptQuitSelf(SInt32 saveOption) {
    if (!SwitchToWindow()) return false;
    return LSingleDoc::AttemptQuitSelf(saveOption);
}

void DRDoc::DoAESave(FSSpec& spec, OSType /*fileType: the document's own type is written*/) {
    // The document keeps its file until the new one is in place: the new file
    // is written whole beside the chosen name and moved there in one step
    // (ReplaceFileAtomically), over the file of that name when the user chose
    // to replace it. A save that fails leaves the document with its old file,
    // and the chosen name as it was.
    std::unique_ptr<LFile> old(mFile);
    const Boolean wasReadOnly = mReadOnly;
    const bool wasModified = IsModified();
    auto backToTheOldFile = [&] {
        mSavingToNewFile = false;
        delete mFile;
        mFile = old.release();
        mReadOnly = wasReadOnly;
        SetModified(wasModified);
    };
    mFile = new LFile(spec);
    mReadOnly = false;  // a file of its own, written by this program
    SetModified(true);  // DoSave clears it once the file is written
    mSavingToNewFile = true;
    try {
        DoSave();
    } catch (...) {
        backToTheOldFile();
        throw;
    }
    mSavingToNewFile = false;
    if (IsModified()) {
        // Not written (the save has said why).
        backToTheOldFile();
        LException::Throw(err_AlreadyReported);
    }
    old.reset();  // closes the old file's forks
    if (mView != nullptr) {
        mView->SetTitle(spec.name);
        mView->KeepPositionIn(mFile);
    }
    mIsSpecified = true;
}

bool DRDoc::AskSaveAs(FSSpec& out, bool /*recordIt*/) {
    auto designator = std::make_unique<UNavServicesDialogs::LFileDesignator>();
    designator->SetFileType(GetFileType());
    designator->SetTitle("Save As");
    designator->SetPrompt(GetFileType() == FourCC("DRBN") ? "Save the bank as:" : "Save the instrument as:");
    Str255 name{};
    GetDescriptor(name);
    if (!designator->AskDesignateFile(name)) return false;
    designator->GetFileSpec(out);
    if (designator->IsReplacing() && UsesFileSpec(out)) {
        mSaveDesignator = std::move(designator);
        DoSave();
        return true;
    }
    DoAESave(out, kAnyType);  // a file being replaced goes only when the new one takes its place
    if (mSaveDesignator) mSaveDesignator->CompleteSave();
    mSaveDesignator = std::move(designator);
    return true;
}

void DRDoc::DoPrint() {
    constexpr ResIDT kPrintoutLayout = 1100;
    constexpr PaneIDT kPlaceHolderPane = 1;
    constexpr PaneIDT kHeadsPlaceHolderPane = 2;
    constexpr PaneIDT kTablePane = 4;
    constexpr PaneIDT kHeadsPane = 5;
    std::unique_ptr<LPrintout> printout(LPrintout::CreatePrintout(kPrintoutLayout));
    printout->SetPrintSpec(GetPrintSpec());
    auto* holder = dynamic_cast<LPlaceHolder*>(printout->FindPaneByID(kPlaceHolderPane));
    ThrowIfNil_(holder);
    SetPrintFrameSize();
    LPane* table = mWindow != nullptr ? mWindow->FindPaneByID(kTablePane) : nullptr;
    ThrowIfNil_(table);
    holder->InstallOccupant(table, kAlignNone);
    // The column heads head every page, when the printout has a place for them.
    if (auto* headsHolder = dynamic_cast<LPlaceHolder*>(printout->FindPaneByID(kHeadsPlaceHolderPane)))
        if (LPane* heads = mWindow->FindPaneByID(kHeadsPane)) headsHolder->InstallOccupant(heads, kAlignNone);
    printout->DoPrintJob();  // the panes go back to their window with the printout
}

void DRDoc::NameNewDoc() {
    std::string name = UntitledName(1);
    for (int n = 2; WindowNamed(name); ++n) name = UntitledName(2) + std::to_string(n);
    if (mWindow == nullptr) return;
    Str255 title{};
    title[0] = static_cast<unsigned char>(std::min<std::size_t>(name.size(), 255));
    std::memcpy(title + 1, name.data(), title[0]);
    mWindow->SetDescriptor(title);
}

#endif
