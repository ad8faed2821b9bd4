// The document base of the model's plug-in flavour, shared by both plug-ins
// (model/DRDoc.h chooses it when DORVU_PLUGIN is set). Plug-in documents live
// only for the length of one load and never have a window, so this base gives
// the few document operations the model calls with empty defaults, and owns
// the document's file: the destructor closes both forks and deletes it.
#pragma once

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"
#include "platform/powerplant/PP_Types.h"

class LCommander;
class LFile;
class LWindow;

class DRDocBase {
public:
    DRDocBase();
    explicit DRDocBase(LCommander* super);  // the commander is not kept
    virtual ~DRDocBase();

    DRDocBase(const DRDocBase&) = delete;
    DRDocBase& operator=(const DRDocBase&) = delete;

    virtual bool ObeyCommand(CommandT command, void* param);
    virtual void AttemptClose(Boolean recordIt);
    virtual bool AttemptQuitSelf(SInt32 saveOption);
    virtual Boolean IsSpecified() const { return mIsSpecified; }
    virtual LFile* GetFile() const { return mFile; }
    virtual void SetModified(Boolean modified);
    virtual void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark,
                                   UInt16& mark, Str255 name);
    virtual OSType GetFileType() const { return FourCC("XXXX"); }
    virtual StringPtr GetDescriptor(Str255 outName) const;
    virtual Boolean UsesFileSpec(const FSSpec& spec) const;
    virtual void DoSave();
    virtual void TakeOffDuty();

protected:
    LFile* mFile = nullptr;         // owned; null until the document opens a file
    Boolean mIsSpecified = false;   // the document has a file of its own
    LWindow* mWindow = nullptr;     // always null in the plug-ins
};
