// New, open (by file type), print, the import choosers and the Window menu.
#include <filesystem>
#include <string>

#include "app/AppCommands.h"
#include "app/DorvuApp.h"
#include "app/resources/AppMenus.h"
#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"
#include "foundation/windows/UnreadableFiles.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "model/import/SampleCellImport.h"
#include "model/import/SoundFontImport.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/UNavServicesDialogs.h"

namespace {

// The four file types this file recognises: Dorvu instruments and banks, and SampleCell instrument
// and sample files.
constexpr OSType kInstType = FourCC("DRIN");
constexpr OSType kBankType = FourCC("DRBN");
constexpr OSType kSampleCellInst = FourCC("SCin");
constexpr OSType kSampleCellSample = FourCC("SCsi");

constexpr auto kCannotOpen = "Error opening Dorvu file:"_p;

// spec.name is the file's Pascal name and is passed as the second part of the error.
void ReportCannotOpen(const FSSpec& spec) { CError::DoError(kCannotOpen, spec.name); }

// A document whose file could not be read whole has said why; it goes again
// before its window is ever shown.
void KeepIfRead(DRDoc* document) {
    if (document->ReadFailed()) delete document;
}

// Only single-window documents yield a window here. Any other document gives null, which callers
// treat as nothing to select or mark.
LWindow* DocumentWindow(LDocument* document) {
    auto* single = dynamic_cast<LSingleDoc*>(document);
    return single != nullptr ? single->GetWindow() : nullptr;
}

}  // namespace

// The chooser's type argument is ignored. The type is read again from the file itself, and only
// the two SampleCell types pass.
bool SampleCellFilterProc(const FSSpec& spec, OSType) {
    FInfo info;
    if (FSpGetFInfo(&spec, &info) != noErr) return true;  // shown when it cannot be told
    return info.fdType == kSampleCellInst || info.fdType == kSampleCellSample;
}

// Builds an empty document of mPendingDocType, which the NewBank and NewInstrument commands set.
// Any other type, including the initial four spaces, yields null.
LDocument* DorvuApp::MakeNewDocument() {
    if (mPendingDocType == kBankType) return new DRBank(this, nullptr, mContext.engine.get(), true);
    if (mPendingDocType == kInstType) return new DRInst(this, nullptr, mContext.engine.get(), true);
    return nullptr;
}

void DorvuApp::OpenDocument(FSSpec* spec) {
    if (spec == nullptr) return;
    // An open document is brought to the front instead of being read twice. A document without a
    // single window is left as it is.
    if (LDocument* open = LDocument::FindByFileSpec(*spec); open != nullptr) {
        if (LWindow* window = DocumentWindow(open); window != nullptr) window->Select();
        return;
    }
    // What is there but cannot be read (a named pipe, a device, a link to
    // nothing, no permission; the file or its resources file) is said so,
    // before its type, which the resources file holds, is asked.
    if (const FileTroubles troubles = TroublesOf(*spec); troubles.Any() && troubles.file != FileTrouble::Missing) {
        ReportUnreadableFile(kCannotOpen, *spec, troubles);
        return;
    }
    FInfo info;
    if (FSpGetFInfo(spec, &info) != noErr) {
        ReportCannotOpen(*spec);  // gone
        return;
    }
    // Dorvu types open as documents, and SampleCell types import into a fresh untitled instrument.
    // Every other type goes to the SoundFont import, whose result is dropped here.
    switch (info.fdType) {
        case kBankType: KeepIfRead(new DRBank(this, spec, mContext.engine.get(), true)); return;
        case kInstType: KeepIfRead(new DRInst(this, spec, mContext.engine.get(), true)); return;
        case kSampleCellInst:
        case kSampleCellSample: {
            auto* inst = new DRInst(this, nullptr, mContext.engine.get(), true);
            // On success the instrument stays as a new untitled document.
            if (::ImportSampleCell(*inst, spec) != 0) delete inst;  // the import has said why
            return;
        }
        default: ImportSoundFont(spec); return;
    }
}

// Forwards to the free import function with the shared engine. A result of 0 means the import ran
// to its end.
SInt16 DorvuApp::ImportSoundFont(FSSpec* file) { return ::ImportSoundFont(this, file, mContext.engine.get()); }

void DorvuApp::OpenLaunchDocument(const std::string& path) {
    std::error_code error;
    // A relative path resolves against the working folder, then lexically_normal drops "." and
    // ".." parts. For example, "a/../b.drin" becomes "b.drin" under that folder.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    FSSpec spec;
    if (error || FSSpecFromPath(absolute.lexically_normal().string(), &spec) != noErr) {
        Str255 name;
        // Without a spec, the error names only the last path part, cut to 255 characters so it
        // fits a Pascal string.
        CToPascalStr(std::filesystem::path(path).filename().string().substr(0, 255).c_str(), name);
        CError::DoError(kCannotOpen, name);
        return;
    }
    // An LException thrown while opening stops here and becomes an error message instead of
    // leaving this method.
    try {
        OpenDocument(&spec);
    } catch (const LException&) {
        ReportCannotOpen(spec);  // what was built of it has gone again
    }
}

// Unlike OpenDocument, this does not look for an already open copy. It returns silently when the
// file info can't be read or the type is not a Dorvu type.
void DorvuApp::PrintDocument(FSSpec* spec) {
    if (spec == nullptr) return;
    FInfo info;
    if (FSpGetFInfo(spec, &info) != noErr) return;
    DRDoc* document = nullptr;
    if (info.fdType == kBankType) document = new DRBank(this, spec, mContext.engine.get(), true);
    if (info.fdType == kInstType) document = new DRInst(this, spec, mContext.engine.get(), true);
    if (document == nullptr) return;
    if (document->ReadFailed()) {
        delete document;
        return;
    }
    document->DoPrint();  // and stays open
}

void DorvuApp::ChooseDocument() {
    UNavServicesDialogs::LFileChooser chooser;
    chooser.SetTitle("Open");
    chooser.SetPrompt("Open an instrument or a bank:");
    chooser.SetKindName("Dorvu instruments and banks");
    // Only the two Dorvu types are offered, and only the first chosen file (index 1) is used.
    if (!chooser.AskOpenFile(LFileTypeList{kInstType, kBankType})) return;
    FSSpec spec;
    if (chooser.GetFileSpec(1, spec)) OpenOrPrintDocList({spec}, false);
}

void DorvuApp::ChooseImportFile() {
    UNavServicesDialogs::LFileChooser chooser;
    chooser.SetTitle("Import File");
    chooser.SetPrompt("Choose a SoundFont or a SampleCell instrument to import:");
    chooser.SetKindName("SoundFonts and SampleCell instruments");
    // Accepts either SampleCell type, or any file that CallsItselfASoundFont accepts.
    chooser.SetObjectFilterProc([](const FSSpec& spec, OSType type) {
        return type == kSampleCellInst || type == kSampleCellSample || CallsItselfASoundFont(spec);
    });
    if (!chooser.AskOpenFile(LFileTypeList{})) return;
    FSSpec spec;
    if (chooser.GetFileSpec(1, spec)) OpenOrPrintDocList({spec}, false);
}

void DorvuApp::ChooseSampleCellFile() {
    UNavServicesDialogs::LFileChooser chooser;
    chooser.SetTitle("Import SampleCell Instrument");
    chooser.SetPrompt("Choose a SampleCell instrument to import:");
    chooser.SetKindName("SampleCell instruments");
    chooser.SetObjectFilterProc(SampleCellFilterProc);
    if (!chooser.AskOpenFile(LFileTypeList{})) return;
    FSSpec spec;
    if (chooser.GetFileSpec(1, spec)) OpenOrPrintDocList({spec}, false);
}

// Removes the document items added last time, always at the first slot after the fixed items, so
// the same index is removed repeatedly. It then appends one item per open document in list order
// and marks the front window's item. Returns the number of documents listed, or 0 when there is no
// Window menu.
SInt16 DorvuApp::UpdateWindowMenu() {
    LMenuBar* bar = GetMenuBar();
    LMenu* menu = bar != nullptr ? bar->FetchMenu(kWindowMenuID) : nullptr;
    if (menu == nullptr) return 0;
    for (SInt16 i = 0; i < mWindowMenuItems; ++i) menu->RemoveItem(kWindowMenuFixedItems + 1);
    mWindowMenuItems = 0;
    LWindow* front = UDesktop::FetchTopRegular();
    for (LDocument* document : LDocument::GetDocumentList()) {
        // The items carry the no-op command. Choosing one is answered by the synthetic Window menu
        // branch in ObeyCommand.
        menu->InsertCommand("item", cmd_Nothing);
        const SInt16 item = menu->CountItems();
        Str255 name{};
        document->GetDescriptor(name);
        // Str255 is a Pascal string: byte 0 is the length and the text follows, so a length of 5
        // followed by "Piano" gives "Piano".
        menu->SetItemText(item, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
        menu->SetItemMark(item, front != nullptr && DocumentWindow(document) == front);
        ++mWindowMenuItems;
    }
    return mWindowMenuItems;
}

bool DorvuApp::IsFrontDocumentItem(SInt16 item) const {
    const auto& documents = LDocument::GetDocumentList();
    // With N fixed items, item N+1 maps to document 0. Fixed items and items past the list give
    // false.
    const SInt32 index = item - kWindowMenuFixedItems - 1;
    if (index < 0 || index >= static_cast<SInt32>(documents.size())) return false;
    LWindow* window = DocumentWindow(documents[static_cast<std::size_t>(index)]);
    return window != nullptr && window == UDesktop::FetchTopRegular();
}

void DorvuApp::SelectWindowMenuItem(SInt16 item) {
    const auto& documents = LDocument::GetDocumentList();
    // Uses the same mapping as IsFrontDocumentItem. Fixed items and stale items past the list are
    // ignored.
    const SInt32 index = item - kWindowMenuFixedItems - 1;
    if (index < 0 || index >= static_cast<SInt32>(documents.size())) return;
    if (LWindow* window = DocumentWindow(documents[static_cast<std::size_t>(index)]); window != nullptr)
        window->Select();
}
