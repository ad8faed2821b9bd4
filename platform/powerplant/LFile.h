// A file with both forks: the data fork as a File Manager reference number
// and the resource fork as a Resource Manager file. Failures throw LException
// with the File or Resource Manager's code. Forks still open are closed when
// the object dies.
#pragma once

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

class LFile {
public:
    LFile() = default;
    explicit LFile(const FSSpec& spec) : mSpec(spec) {}
    LFile(const LFile&) = delete;
    LFile& operator=(const LFile&) = delete;
    virtual ~LFile();

    void GetSpecifier(FSSpec& outSpec) const { outSpec = mSpec; }
    const FSSpec& GetSpecifier() const { return mSpec; }
    void SetSpecifier(const FSSpec& spec);  // closes the forks first
    bool UsesSpecifier(const FSSpec& spec) const;

    // Creates the file with an empty resource map (CreateNewFile) or without a fork.
    virtual void CreateNewFile(OSType creator, OSType fileType, ScriptCode script = 0);
    virtual void CreateNewDataFile(OSType creator, OSType fileType, ScriptCode script = 0);

    virtual SInt16 OpenDataFork(SInt8 permission);
    virtual void CloseDataFork();
    SInt16 GetDataForkRefNum() const { return mDataForkRefNum; }
    virtual SInt16 OpenResourceFork(SInt8 permission);
    virtual void CloseResourceFork();
    SInt16 GetResourceForkRefNum() const { return mResourceForkRefNum; }

    // The whole data fork in a new handle (the caller owns it); the fork must be open.
    Handle ReadDataFork();
    // Replaces the data fork's contents; returns the bytes written.
    SInt32 WriteDataFork(const void* data, SInt32 size);

private:
    FSSpec mSpec;
    SInt16 mDataForkRefNum = 0;
    SInt16 mResourceForkRefNum = -1;
};
