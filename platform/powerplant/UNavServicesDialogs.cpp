/*
 * Implements the file dialogs on top of the host: each one asks the host and copies the answer
 * into the chooser or designator. A file chosen for opening is checked by RefusedAsNoFile, which
 * shows an alert and makes the chooser ask again when the choice cannot be opened as a file. The
 * free functions each wrap a fresh LFileChooser. AskSaveChanges offers buttons that carry the
 * answer_Save, answer_Cancel and answer_DontSave values.
 */
#include "platform/powerplant/UNavServicesDialogs.h"

#include "platform/carbon/FileTrouble.h"
#include "platform/powerplant/Host.h"

namespace UNavServicesDialogs {

namespace {
std::string FromPascal(ConstStr255Param text) {
    // A Pascal string holds its length in the first byte; a null pointer gives an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// A choice that is no file to open (a named pipe, a device, a folder, a link
// to nothing, one this user may not read) is said so; true when it was.
bool RefusedAsNoFile(const FSSpec& chosen) {
    FileTroubles troubles = TroublesOf(chosen);
    // Sidecar trouble is cleared before the check, so only trouble with the file itself can refuse
    // it.
    troubles.sidecar = FileTrouble::None;  // the opener's to say
    // A missing file passes here just as a sound one does.
    if (troubles.file == FileTrouble::None || troubles.file == FileTrouble::Missing) return false;
    const TroubleWords words = WordsFor(chosen, troubles);
    PP::AlertRequest alert;
    alert.kind = PP::AlertKind::Stop;
    alert.buttons = {{1, "OK"}};
    alert.message = "Dorvu can not open \u201C" + FromPascal(chosen.name) + "\u201D.\n" + words.what + " " + words.advice;
    PP::GetHost().Alert(alert);
    return true;
}
}  // namespace

bool LFileChooser::AskChooseOneFile(const LFileTypeList& types, FSSpec& outSpec) {
    PP::ChooseFileRequest request;
    request.title = mTitle;
    request.prompt = mPrompt;
    request.types = types.Types();
    request.filter = mFilter;
    request.kindName = mKindName;
    request.startFolder = mStartFolder;
    FSSpec chosen;
    // After a choice that is no file, the chooser comes again.
    do {
        mHasFile = PP::GetHost().ChooseFile(request, &chosen);
        if (!mHasFile) return false;
    } while (RefusedAsNoFile(chosen));
    mFile = chosen;
    outSpec = chosen;
    return true;
}

bool LFileChooser::AskOpenFile(const LFileTypeList& types) {
    FSSpec spec;
    return AskChooseOneFile(types, spec);
}

bool LFileChooser::GetFileSpec(SInt32 index, FSSpec& outSpec) const {
    // Only index 1 can hold a file, since at most one is chosen.
    if (!mHasFile || index != 1) return false;
    outSpec = mFile;
    return true;
}

bool LFileChooser::AskChooseFolder(FSSpec& outFolder, SInt32& outFolderDirID) {
    FSSpec folder;
    if (!PP::GetHost().ChooseFolder(mPrompt, &folder)) return false;
    outFolder = folder;
    // The directory ID is looked up from the folder's POSIX path.
    outFolderDirID = DirIDForPath(FSSpecToPath(folder));
    return true;
}

bool AskChooseOneFile(OSType type, FSSpec& outSpec, UInt32) {
    LFileChooser chooser;
    // Builds a one-entry type list for a fresh chooser.
    return chooser.AskChooseOneFile(LFileTypeList(type), outSpec);
}

bool AskChooseFolder(const std::string& prompt, FSSpec& outFolder) {
    LFileChooser chooser;
    chooser.SetPrompt(prompt);
    SInt32 dirID = 0;
    // The directory ID from the chooser is dropped, and only the folder spec reaches the caller.
    return chooser.AskChooseFolder(outFolder, dirID);
}

SInt16 AskSaveChanges(ConstStr255Param documentName, ConstStr255Param, bool quitting) {
    PP::AlertRequest request;
    request.kind = PP::AlertKind::Caution;
    request.message = "Save changes to the document \u201C" + FromPascal(documentName) + "\u201D before " +
                      (quitting ? "quitting?" : "closing?");
    // Each button's ID is one of the answer constants, and the host's return value is passed back
    // as it is.
    request.buttons = {{answer_Save, "Save"}, {answer_Cancel, "Cancel"}, {answer_DontSave, "Don\u2019t Save"}};
    request.defaultItem = answer_Save;
    request.cancelItem = answer_Cancel;
    return PP::GetHost().Alert(request);
}

bool LFileDesignator::AskDesignateFile(ConstStr255Param defaultName) {
    PP::SaveFileRequest request;
    request.title = mTitle;
    request.prompt = mPrompt;
    request.defaultName = FromPascal(defaultName);
    bool replacing = false;
    FSSpec chosen;
    // On a cancel, mSpec and mReplacing keep their earlier values.
    if (!PP::GetHost().SaveFileAs(request, &chosen, &replacing)) return false;
    mSpec = chosen;
    mReplacing = replacing;
    return true;
}

void LFileDesignator::CompleteSave(UInt32) {}

}  // namespace UNavServicesDialogs
