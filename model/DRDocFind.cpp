// Finding files that moved: by name in the folder where the last search
// succeeded, then by asking the user.
#include <cstring>

#include "foundation/CError.h"
#include "model/DRDoc.h"
#include "platform/powerplant/Host.h"

#if DORVU_DOCUMENTS

namespace {

constexpr int kMaxFileName = 63;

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

Boolean DRDoc::AskUserForFile(ConstStr255Param name, FSSpec& found, const OSType* types,
                              int typeCount) {
    CError::DoError("Please find the file:"_p, name, "in the next dialog."_p, ""_p);
    PP::ChooseFileRequest request;
    request.types.assign(types, types + typeCount);
    FSSpec chosen;
    if (!PP::GetHost().ChooseFile(request, &chosen) || chosen.name[0] == 0) return false;
    found = chosen;
    fLastFile = chosen;
    return true;
}

void DRDoc::FindFile(AliasHandle alias, FSSpec& found, const OSType* types, int typeCount) {
    ClearSpec(found);
    Str63 name;
    TargetName(alias, name);
    if (name[0] == 0 || name[0] > kMaxFileName) return;  // nothing to look for
    if (FindInLastFolder(name, found)) return;
    AskUserForFile(name, found, types, typeCount);
}

void DRDoc::FindInst(AliasHandle alias, FSSpec& found) {
    const OSType types[] = {FourCC("DRIN")};
    FindFile(alias, found, types, 1);
}

void DRDoc::FindInstOrBank(AliasHandle alias, FSSpec& found) {
    const OSType types[] = {FourCC("DRIN"), FourCC("DRBN")};
    FindFile(alias, found, types, 2);
}

#endif  // DORVU_DOCUMENTS
