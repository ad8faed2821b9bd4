// The bank document: a table of up to 256 rows, each naming an instrument
// file and how it plays when the bank is loaded (MIDI channel, output pair,
// level, pan, transpose, MIDI program and bank numbers), plus the bank's
// pitch-bend range. Its file lives in DRBankFile.cpp (on BankFile.h), its
// loading into the engine in DRBankLoad.cpp, its rows in DRBankRows.cpp.
#pragma once

#include <memory>

#include "model/BankFile.h"
#include "model/BankRowClip.h"
#include "model/DRDoc.h"

class CDRE;
class DRBank;

enum : SInt32 {
    cmd_PlayBank = 1217,
    cmd_OpenRowInst = 1335,
};

// What the application's audio output does for a bank (command 1217): stop
// the output, arm the recording as the preferences say (asking for its file),
// and play the bank. Registered once by the application; the plug-ins have none.
class DRBankPlayer {
public:
    virtual ~DRBankPlayer() = default;
    virtual void PlayBank(DRBank* bank) = 0;
};

class DRBank : public DRDoc {
public:
#if DORVU_APP
    // The application's form: a new bank (file null) or an opened one.
    DRBank(LCommander* super, FSSpec* file, CDRE* engine, Boolean makeWindow);
#endif
    // A new bank without window or file (imports and tools that fill it
    // through the setters).
    explicit DRBank(CDRE* engine);
    // Read-only bank for one load (plug-ins); throws LException(1) when the
    // file cannot be opened or read (the reader has said why).
    DRBank(FSSpec file, CDRE* engine);
    ~DRBank() override;

    void Init();

    // --- Rows (row is a 0-based index below kBankMaxRows) ---
    FSSpec GetInstFile(int row) const { return mBank->rows[row].file; }
    int GetMidiChnl(int row) const { return mBank->rows[row].channel; }
    int GetOutput(int row) const { return mBank->rows[row].output; }
    int GetLevel(int row) const { return mBank->rows[row].level; }
    int GetPan(int row) const { return mBank->rows[row].pan; }
    int GetTranspose(int row) const { return mBank->rows[row].transpose; }
    unsigned char GetPatch(int row) const { return mBank->rows[row].patch; }
    unsigned char GetBank(int row) const { return mBank->rows[row].bank; }
    // A changed value marks the bank modified; an equal one changes nothing.
    void SetMidiChnl(int row, int channel);
    void SetOutput(int row, int output);
    void SetLevel(int row, int level);
    void SetPan(int row, int pan);
    void SetTranspose(int row, int transpose);
    void SetPatch(int row, unsigned char patch);
    void SetBank(int row, unsigned char bank);
    // Always marks the bank modified.
    void SetInstFile(int row, FSSpec file);
    // The row as a whole.
    const BankRow& GetRow(int row) const { return mBank->rows[row]; }
    SInt32 GetBendRange() const { return mBank->bendRange; }

    // True when the row names a file and every value is in its range: only
    // such rows are loaded.
    Boolean ValidLine(int row) const;
    // The text of one cell of the bank window; none values give "".
    void GetCellStr(int row, int column, Str255 text) const;

    Boolean IsAssigned(int row) override;
    OSType GetClipType() const override { return kBankClipType; }
    SInt32 GetClipSize() const override { return static_cast<SInt32>(kBankClipSize); }
    void RowToClip(SInt32 row) override;
    void ClipToRow(SInt32 row) override;
    void ClearRow(SInt32 row) override;
    void DoSort(int column) override;

    OSType GetFileType() const override { return kBankFileType; }
    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, UInt16& mark,
                           Str255 name) override;
    static void SetPlayer(DRBankPlayer* player) { sPlayer = player; }
#if DORVU_APP
    // The bank table window's maker (layout 1001), registered by the
    // application's editors; without one, banks have no window.
    using WindowMaker = LWindow* (*)(DRBank* bank);
    static void SetWindowMaker(WindowMaker maker) { sWindowMaker = maker; }
#endif

    // --- File (DRBankFile.cpp) ---
    // Opens and reads the whole file (permission fsRdPerm or fsRdWrPerm).
    Boolean OpenFile(FSSpec& file, SInt16 permission);
    // Reads the data fork (and the full row count from the open resource fork).
    Boolean ReadDocFile(SInt16 refNum, FSSpec& file);
    // Writes the whole file beside the old one and replaces it only when every
    // part was written; a failed save keeps the old file and the bank modified.
    void DoSave() override;
#if DORVU_APP
    void DoRevert() override;
#else
    void DoRevert();
#endif

    // --- Loading into the engine (DRBankLoad.cpp) ---
    // Every valid row's instrument into the next free slot; a row whose file
    // cannot be opened is reported and skipped. False when a load fails.
    Boolean LoadBank(unsigned char useOpenDocuments, unsigned char setOutputs, unsigned char showProgress,
                     unsigned char streamFromDisk);

private:
    void Changed();  // sends 1203
    void ReadResources(SInt16 resRefNum);
    // A row whose instrument file cannot be opened is skipped; a failing load stops the bank.
    enum class RowLoad { loaded, skipped, failed };
    RowLoad LoadRowInst(int row, int slot, Boolean useOpenDocuments, Boolean stream);
#if DORVU_APP
    void MakeWindow();
    void FinishWindow(Boolean isNew);
    static WindowMaker sWindowMaker;
#endif

    std::unique_ptr<BankContents> mBank;  // rows and bend range; the row count is DRDoc's
    CDRE* mEngine = nullptr;              // not owned
    static DRBankPlayer* sPlayer;
};
