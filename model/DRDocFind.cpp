// Finding files that moved: by name in the folder where the last search
// succeeded, then by asking the user.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/windows/CError.h"
#include "model/DRDoc.h"

namespace {

constexpr int kMaxFileName = 63;

// Each thread's searches: a plug-in's loads run on its host's threads.
thread_local bool tUserCanBeAsked = true;

void ClearSpec(FSSpec& spec) { spec.name[0] = 0; }

// The name the alias records for its target; empty when it has none usable.
void TargetName(AliasHandle alias, Str63 name) {
    name[0] = 0;
    if (alias == nullptr || GetAliasInfo(alias, asiAliasName, name) != noErr) name[0] = 0;
}

}  // namespace

Boolean DRDoc::FindInLastFolder(ConstStr255Param name, FSSpec& found) {
    if (fLastFile.name[0] == 0 || name[0] == 0 || name[0] > kMaxFileName) return false;
    FSSpec candidate;
    if (FSMakeFSSpec(fLastFile.vRefNum, fLastFile.parID, name, &candidate) != noErr) return false;
    FInfo info;
    if (FSpGetFInfo(&candidate, &info) != noErr) return false;  // any type will do
    found = candidate;
    fLastFile = candidate;
    return true;
}

DRDoc::StAskingForFiles::StAskingForFiles(bool userCanBeAsked) : mOuter(tUserCanBeAsked) {
    tUserCanBeAsked = userCanBeAsked;
}

DRDoc::StAskingForFiles::~StAskingForFiles() { tUserCanBeAsked = mOuter; }

Boolean DRDoc::AskUserForFile(ConstStr255Param name, FSSpec& found, const LFileTypeList& types,
                               const char* kindName) {
    FSSpec chosen;
    chosen.name[0] = 0;
    if (tUserCanBeAsked) {
        CError::DoError("Please find the file:"_p, name, "in the next dialog."_p, ""_p);
        // The host runs the dialog's own loop, also where no event loop runs (a plug-in).
        UNavServicesDialogs::LFileChooser chooser;
        chooser.SetTitle("Find File");
        const std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
        chooser.SetPrompt("Where is \u201C" + wanted + "\u201D?");
        chooser.SetKindName(kindName);
        if (!chooser.AskChooseOneFile(types, chosen)) chosen.name[0] = 0;
    }
    if (chosen.name[0] == 0) {
        fLastMissing[0] = std::min<UInt8>(name[0], kMaxFileName);
        std::memcpy(fLastMissing + 1, name + 1, fLastMissing[0]);
        return false;
    }
    found = chosen;
    fLastFile = chosen;
    return true;
}

void DRDoc::FindFile(AliasHandle alias, FSSpec& found, const LFileTypeList& types, const char* kindName) {
    ClearSpec(found);
    Str63 name;
    TargetName(alias, name);
    if (name[0] == 0 || name[0] > kMaxFileName) return;  // nothing to look for
    if (FindInLastFolder(name, found)) return;
    AskUserForFile(name, found, types, kindName);
}

void DRDoc::FindInst(AliasHandle alias, FSSpec& found) {
    FindFile(alias, found, LFileTypeList(FourCC("DRIN")), "Dorvu instruments");
}

void DRDoc::FindInstOrBank(AliasHandle alias, FSSpec& found) {
    FindFile(alias, found, LFileTypeList{FourCC("DRIN"), FourCC("DRBN")}, "Dorvu instruments and banks");
}
