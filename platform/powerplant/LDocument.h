// Documents: commanders that own data, usually a window and a file. Closing
// or quitting asks to save changes when the document is modified; Save goes
// to DoSave when the document has a file (is specified), else to Save As.
// Apple events do not exist here: SendSelfAE and SendAESaveAs only exist so
// that callers can say what they would record.
#pragma once

#include <vector>

#include "platform/carbon/Files.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LPrintSpec.h"

class LFile;
class LWindow;

struct AEDesc {
    OSType descriptorType = 0;
};
using AEEventClass = OSType;
using AEEventID = OSType;

class LDocument : public LCommander {
public:
    explicit LDocument(LCommander* super);
    ~LDocument() override;

    static const std::vector<LDocument*>& GetDocumentList();
    static LDocument* FindByFileSpec(const FSSpec& spec);

    bool IsModified() const { return mIsModified; }
    virtual void SetModified(bool modified) { mIsModified = modified; }
    bool IsSpecified() const { return mIsSpecified; }
    void SetSpecified(bool specified) { mIsSpecified = specified; }
    virtual bool UsesFileSpec(const FSSpec&) const { return false; }
    virtual StringPtr GetDescriptor(Str255 outName) const;
    virtual OSType GetFileType() const { return FourCC("TEXT"); }

    virtual void AttemptClose(bool recordIt);
    virtual void DoAEClose(const AEDesc& closeEvent);
    bool AttemptQuitSelf(SInt32 saveOption) override;
    virtual void Close();  // goes away when no handler runs
    virtual bool AskSaveAs(FSSpec& outSpec, bool recordIt);
    virtual void DoAESave(FSSpec& spec, OSType fileType);
    virtual void DoSave() {}
    virtual void DoRevert() {}
    virtual void DoPrint() {}

    LPrintSpec& GetPrintSpec() { return mPrintSpec; }

    void SendSelfAE(AEEventClass eventClass, AEEventID eventID, bool execute);
    void SendAESaveAs(FSSpec& spec, OSType fileType, bool execute);

    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;

protected:
    // Asks to save changes; false when the user cancelled (or saving failed).
    bool SaveChangesFirst(bool quitting);

    bool mIsModified = false;
    bool mIsSpecified = false;
    bool mClosing = false;
    LPrintSpec mPrintSpec;
};

// A document with one window and one file (both owned).
class LSingleDoc : public LDocument {
public:
    explicit LSingleDoc(LCommander* super) : LDocument(super) {}
    ~LSingleDoc() override;

    LWindow* GetWindow() const { return mWindow; }
    LFile* GetFile() const { return mFile; }
    bool UsesFileSpec(const FSSpec& spec) const override;
    StringPtr GetDescriptor(Str255 outName) const override;
    bool AllowSubRemoval(LCommander* sub) override;  // closing the window closes the document
    void Close() override;

protected:
    LWindow* mWindow = nullptr;
    LFile* mFile = nullptr;
};

