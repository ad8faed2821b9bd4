// The common base of the two document kinds (instrument and bank): a table of
// rows with a row count, the row operations the table windows call without
// knowing the kind, moving rows through the clipboard without losing what the
// user had copied, untitled names, saving under a new name, and the search for
// moved files.
//
// In the application a document is the framework's single-file document; in
// the plug-ins it is DRDocBase, which lives for one load and has no window.
#pragma once

#include <functional>
#include <memory>

#include "model/DRDocBase.h"
#include "model/DRDocHooks.h"
#include "platform/carbon/Aliases.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"
#include "platform/powerplant/LDocument.h"
#include "platform/powerplant/UNavServicesDialogs.h"

#if DORVU_PLUGIN
using DRDocParent = DRDocBase;
#else
using DRDocParent = LSingleDoc;
#endif

// Command numbers that documents send and answer.
enum : SInt32 {
    cmd_DocChanged = 1203,
    cmd_CurrentInstActive = 1254,
    cmd_CurrentInstInactive = 1255,
    cmd_InstDeleted = 1260,
    cmd_CopyEnvToGroups = 1261,
    cmd_PlayOnChannel1 = 1263,
    cmd_PlayOnChannel16 = 1278,
    cmd_RefreshEnvelopeEditor = 1282,
    cmd_CloseAbout = 1283,
    cmd_RefreshFilterEditor = 1284,
    cmd_ReloadIfPlaying = 1290,
    cmd_RefreshTuningEditor = 1297,
    cmd_CopyTuningToGroups = 1298,
    cmd_RefreshLFOEditor = 1299,
    cmd_PlayInst = 1318,
    cmd_StopIfPlaying = 1334,
    cmd_SortColumn1 = 1336,
    cmd_SortColumn9 = 1344,
    cmd_SortColumn10 = 1350,
    cmd_QuickSet = 1363,
    cmd_NormaliseLevels = 1373,
};

class DRDoc : public DRDocParent {
public:
    DRDoc();
    DRDoc(LCommander* super, FSSpec* file);
    ~DRDoc() override;

    // --- Row operations the table windows call ---
    virtual Boolean IsAssigned(int row);
    virtual void RowToClip(SInt32 row);
    virtual void ClipToRow(SInt32 row);
    virtual void SaveClip();
    virtual void RestoreClip();
    virtual void NameNewDoc();
    virtual void SetPrintFrameSize() {}
    virtual void ClearRow(SInt32 row);
    virtual OSType GetClipType() const { return FourCC("    "); }
    virtual SInt32 GetClipSize() const { return 0; }
    virtual void DoSort(int column);

    bool ObeyCommand(CommandT command, void* param) override;

    int GetNumRows() const { return static_cast<int>(mNumRows); }
    void SetNumRows(int n) { mNumRows = static_cast<UInt32>(n); }
    void UpdateRow(int row);
    Boolean IsReadOnly() const { return mReadOnly; }
    // True when the application's constructor was given a file it could not
    // read whole: the failure has been reported, the window was never shown,
    // and the opener deletes the document.
    Boolean ReadFailed() const { return mReadFailed; }

    // The table window registers itself here; null when there is none.
    void SetView(DRDocView* view) { mView = view; }
    DRDocView* GetView() const { return mView; }

    // True when the file's resource fork is not empty; throws on File Manager errors.
    static Boolean HasResourceFork(const FSSpec& spec);
    // The same, false when the catalog cannot be read.
    static Boolean HasResourceForkQuietly(const FSSpec& spec);

    // --- Moved files ---
    // The last file a search found; only its folder is used, as the first place to look.
    static FSSpec fLastFile;
    // The name of the last file the user was asked for and did not choose,
    // or that was not asked for (StAskingForFiles); the plug-ins show it
    // where a host user looks. Whoever reads it empties it.
    static Str63 fLastMissing;
    // Whether the searches of this thread may ask the user for a moved file,
    // while it lives; outside every scope they may (the application always
    // can). Where they may not (a plug-in whose editor is not on screen, so
    // that no dialog could follow the message), a file that is not where it
    // was nor in the folders searched by name is not asked for: nothing is
    // shown, and its name is kept in fLastMissing for the caller to report.
    class StAskingForFiles {
    public:
        explicit StAskingForFiles(bool userCanBeAsked);
        ~StAskingForFiles();
        StAskingForFiles(const StAskingForFiles&) = delete;
        StAskingForFiles& operator=(const StAskingForFiles&) = delete;

    private:
        bool mOuter;
    };
    static void FindFile(AliasHandle alias, FSSpec& found, const LFileTypeList& types, const char* kindName);
    static void FindInst(AliasHandle alias, FSSpec& found);
    static void FindInstOrBank(AliasHandle alias, FSSpec& found);
    // Asks the user for name through the chooser after the "Please find the file:"
    // alert; true when a file was chosen (found and fLastFile become it). The
    // chooser lists the files of the types first (kindName names them for the
    // user) and offers all files beside them. Where the user may not be asked
    // (StAskingForFiles), false at once.
    static Boolean AskUserForFile(ConstStr255Param name, FSSpec& found, const LFileTypeList& types,
                                  const char* kindName);
    // True when a file called name exists in the folder of fLastFile (found becomes it).
    static Boolean FindInLastFolder(ConstStr255Param name, FSSpec& found);

#if DORVU_APP
    void AttemptClose(bool recordIt) override;
    bool AttemptQuitSelf(SInt32 saveOption) override;
    void DoAESave(FSSpec& spec, OSType fileType) override;
    bool AskSaveAs(FSSpec& out, bool recordIt) override;
    // Prints the table window's table (pane 4) through printout layout 1100;
    // throws 'nilP' when the layout, its placeholder or the table is missing.
    void DoPrint() override;
#endif

protected:
    // Makes the document's file object on spec and opens its data fork with
    // permission, or read-only (setting the read-only flag) on a locked volume
    // or a file refused for writing; then its resource fork, when it has one,
    // with the same permission. False after "Error opening Dorvu file:".
    Boolean OpenDocumentFile(const FSSpec& spec, SInt8 permission, Boolean& hasResources);
    // Opens the document's file again for Revert, as the next open would
    // read it: a save left to finish is finished, and both forks are opened
    // again on the file now in place (read-only for a read-only document);
    // hasResources tells whether it has a resource fork. False, after saying
    // why, when the file cannot be read back: the document is left as it is.
    Boolean ReopenForRevert(const FSSpec& spec, Boolean& hasResources);
    // Makes the table window the target; false when the current target refuses.
    Boolean SwitchToWindow();
    // Replaces both forks of the document's file with what writeForks writes
    // into a fresh file beside it; false (and the old file whole) on failure.
    // A file that another document's file or nothing was at before (Save As)
    // starts with an empty resource fork rather than that file's.
    Boolean ReplaceFileAtomically(const std::function<Boolean(SInt16 dataRef, SInt16 resRef)>& writeForks);

    Handle mSavedClip = nullptr;
    Boolean mClipSaved = false;
    Boolean mReadOnly = false;
    Boolean mReadFailed = false;
    UInt32 mNumRows = 0;
    DRDocView* mView = nullptr;
    // True while a Save As writes the document to its new file.
    bool mSavingToNewFile = false;
    // True when the open found that another program replaced the data fork
    // after Dorvu saved the file (UnmatchedForks.h): the readers then take
    // the sidecar's settings only for the rows they were saved for.
    bool mForksUnmatched = false;
#if DORVU_APP
    // The designator of the last Save As, finished when the document goes.
    std::unique_ptr<UNavServicesDialogs::LFileDesignator> mSaveDesignator;
#endif
};
