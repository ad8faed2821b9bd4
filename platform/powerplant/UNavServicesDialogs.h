// File dialogs through the host: choosing a file (with a type list and an
// object filter), choosing a folder, designating a file for Save As, and
// asking whether to save changes.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/carbon/Files.h"
#include "platform/powerplant/PP_Types.h"

class LFileTypeList {
public:
    LFileTypeList() = default;  // any type
    explicit LFileTypeList(OSType type) : mTypes{type} {}
    LFileTypeList(std::initializer_list<OSType> types) : mTypes(types) {}
    const std::vector<OSType>& Types() const { return mTypes; }

private:
    std::vector<OSType> mTypes;
};

// Answers of AskSaveChanges.
enum : SInt16 { answer_Save = 1, answer_Cancel = 2, answer_DontSave = 3 };

namespace UNavServicesDialogs {

using ObjectFilter = std::function<bool(const FSSpec& spec, OSType fileType)>;

class LFileChooser {
public:
    void SetObjectFilterProc(ObjectFilter filter) { mFilter = std::move(filter); }
    void SetTitle(std::string title) { mTitle = std::move(title); }
    void SetPrompt(std::string prompt) { mPrompt = std::move(prompt); }
    // What the type list and the filter let through, named for the user
    // ("Sample files"); the dialog offers all files beside it.
    void SetKindName(std::string name) { mKindName = std::move(name); }
    // The folder to start in (POSIX path) instead of the last one used.
    void SetStartFolder(std::string folder) { mStartFolder = std::move(folder); }
    // True with the chosen file; false when cancelled.
    bool AskChooseOneFile(const LFileTypeList& types, FSSpec& outSpec);
    bool AskOpenFile(const LFileTypeList& types);  // the file is then GetFileSpec(1)
    SInt32 GetNumberOfFiles() const { return mHasFile ? 1 : 0; }
    bool GetFileSpec(SInt32 index, FSSpec& outSpec) const;
    // A folder: its own spec (parent ID and name) and its directory ID.
    bool AskChooseFolder(FSSpec& outFolder, SInt32& outFolderDirID);

private:
    ObjectFilter mFilter;
    std::string mTitle;
    std::string mPrompt;
    std::string mKindName;
    std::string mStartFolder;
    FSSpec mFile;
    bool mHasFile = false;
};

bool AskChooseOneFile(OSType type, FSSpec& outSpec, UInt32 flags = 0);
bool AskChooseFolder(const std::string& prompt, FSSpec& outFolder);
SInt16 AskSaveChanges(ConstStr255Param documentName, ConstStr255Param appName, bool quitting);

class LFileDesignator {
public:
    void SetFileType(OSType type) { mFileType = type; }
    void SetFileCreator(OSType creator) { mFileCreator = creator; }
    void SetTitle(std::string title) { mTitle = std::move(title); }
    void SetPrompt(std::string prompt) { mPrompt = std::move(prompt); }
    bool AskDesignateFile(ConstStr255Param defaultName);
    void GetFileSpec(FSSpec& outSpec) const { outSpec = mSpec; }
    bool IsReplacing() const { return mReplacing; }
    OSType GetFileType() const { return mFileType; }
    // Finishes the save (nothing to translate on this system).
    void CompleteSave(UInt32 howToTranslate = 0);

private:
    OSType mFileType = 0;
    OSType mFileCreator = 0;
    std::string mTitle;
    std::string mPrompt;
    FSSpec mSpec;
    bool mReplacing = false;
};

}  // namespace UNavServicesDialogs
