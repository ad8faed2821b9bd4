/*
 * Builds the bank document in its three forms: application window, bare, and read-only plug-in
 * load. Each per-row setter narrows the value to its stored width and reports a change through
 * Changed, which sends the document-changed command to DRDoc. The cell text and the commands read
 * the same rows. Playing goes to the registered player. Opening a row's instrument passes a copy
 * of that row's file spec up to DRDoc.
 */
#include "model/DRBank.h"

#include <cstring>

#include "model/AssignChanged.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/TextUtils.h"
#if DORVU_APP
#include "platform/powerplant/LWindow.h"
#endif

// Set through SetPlayer. While it is null, the play command does nothing but is still taken.
DRBankPlayer* DRBank::sPlayer = nullptr;

#if DORVU_APP
DRBank::WindowMaker DRBank::sWindowMaker = nullptr;

DRBank::DRBank(LCommander* super, FSSpec* file, CDRE* engine, Boolean makeWindow)
    : DRDoc(super, file), mEngine(engine) {
    Init();
    if (makeWindow) MakeWindow();
    if (file != nullptr) {
        // As for an instrument: a bank read in part is not shown.
        mReadFailed = !OpenFile(*file, fsRdWrPerm);
        // A failed read returns before the window is finished or shown, leaving mReadFailed set.
        if (mReadFailed) return;
    } else if (mWindow != nullptr) {
        NameNewDoc();
    }
    // Runs after the read, so the rows it draws are the file's.
    FinishWindow(file == nullptr);
    ObeyCommand(cmd_CloseAbout, nullptr);
    if (mWindow != nullptr) mWindow->Show();
}

void DRBank::MakeWindow() {
    if (sWindowMaker != nullptr) mWindow = sWindowMaker(this);
}

void DRBank::FinishWindow(Boolean isNew) {
    // Without a view there are no rows to redraw and no position to keep.
    if (mView == nullptr) return;
    // As an instrument's (DRInst::FinishWindow): the stored place comes last.
    mView->UpdateAllRows();
    if (isNew) {
        mView->ShowAsNew();
        return;
    }
    mView->ShowAsOpened();
    if (!mReadOnly && mFile != nullptr) mView->KeepPositionIn(mFile);
}
#endif

DRBank::DRBank(CDRE* engine) : DRDoc(), mEngine(engine) { Init(); }

DRBank::DRBank(FSSpec file, CDRE* engine) : DRDoc(), mEngine(engine) {
    Init();
    if (!OpenFile(file, fsRdPerm)) LException::Throw(err_AlreadyReported);
    mReadOnly = true;  // and so never specified: it is only read and loaded
    // Needed because OpenFile ran while mReadOnly was still false, and so marked the bank
    // specified.
    mIsSpecified = false;
}

DRBank::~DRBank() = default;

void DRBank::Init() {
    mBank = std::make_unique<BankContents>();
    // Only 16 rows are shown at first, but all kBankMaxRows are cleared, so rows added later start
    // with none values.
    SetNumRows(kBankNewRows);
    for (int r = 0; r < kBankMaxRows; ++r) ClearRow(r);
}

void DRBank::Changed() { ObeyCommand(cmd_DocChanged, nullptr); }

// The stored widths are those of the file; the setters take what the window
// typed and do not check ranges (ValidLine decides what loads).
void DRBank::SetMidiChnl(int row, int channel) {
    if (AssignChanged(mBank->rows[row].channel, static_cast<SInt32>(channel))) Changed();
}
void DRBank::SetOutput(int row, int output) {
    if (AssignChanged(mBank->rows[row].output, static_cast<UInt8>(output))) Changed();
}
void DRBank::SetLevel(int row, int level) {
    // Level 200, for example, narrows to the signed byte -56, which ValidLine then rejects.
    if (AssignChanged(mBank->rows[row].level, static_cast<SInt8>(level))) Changed();
}
void DRBank::SetPan(int row, int pan) {
    if (AssignChanged(mBank->rows[row].pan, static_cast<SInt8>(pan))) Changed();
}
void DRBank::SetTranspose(int row, int transpose) {
    if (AssignChanged(mBank->rows[row].transpose, static_cast<SInt8>(transpose))) Changed();
}
void DRBank::SetPatch(int row, unsigned char patch) {
    if (AssignChanged(mBank->rows[row].patch, static_cast<UInt8>(patch))) Changed();
}
void DRBank::SetBank(int row, unsigned char bank) {
    if (AssignChanged(mBank->rows[row].bank, static_cast<UInt8>(bank))) Changed();
}

void DRBank::SetInstFile(int row, FSSpec file) {
    // A longer name is cut to 63 bytes here, whereas the clipboard decoder empties it instead.
    if (file.name[0] > 63) file.name[0] = 63;
    SetBankRowFile(mBank->rows[row], file);
    Changed();
}

Boolean DRBank::ValidLine(int row) const { return IsValidBankRow(mBank->rows[row]); }

// Unlike ValidLine, only a non-empty file name counts; the other values may be out of range.
Boolean DRBank::IsAssigned(int row) { return mBank->rows[row].file.name[0] != 0; }

void DRBank::GetCellStr(int row, int column, Str255 text) const {
    const BankRow& r = mBank->rows[row];
    auto number = [text](SInt32 value) { NumToString(value, text); };
    auto numberOrEmpty = [&](bool none, SInt32 value) {
        if (none)
            text[0] = 0;
        else
            number(value);
    };
    switch (column) {
        case 0: number(row + 1); break;
        // Copies the length byte plus that many characters, so at most 64 bytes for a name of 63.
        case 1: std::memcpy(text, r.file.name, static_cast<std::size_t>(r.file.name[0]) + 1); break;
        case 2: numberOrEmpty(r.channel == 0, r.channel); break;
        case 3: numberOrEmpty(r.output == 0, r.output); break;
        case 4: numberOrEmpty(r.level == kBankNoLevel, r.level); break;
        // Pan is shown around the centre: stored 64 gives 0, 0 gives -64 and 127 gives 63.
        case 5: numberOrEmpty(r.pan == kBankNoPan, r.pan - 64); break;
        case 6: numberOrEmpty(r.transpose == kBankNoTranspose, r.transpose); break;
        case 7: numberOrEmpty(r.patch == 0, r.patch); break;
        case 8: numberOrEmpty(r.bank == 0, r.bank); break;
        default: break;  // other columns leave the text as it is
    }
}

// --- Commands ---

#if DORVU_PLUGIN

// The plug-ins only read and load banks: every command is taken.
bool DRBank::ObeyCommand(CommandT, void*) { return true; }

// Only the play command's state is set; every other out-parameter keeps what the caller passed.
void DRBank::FindCommandStatus(CommandT command, Boolean& enabled, Boolean&, UInt16&, Str255) {
    if (command == cmd_PlayBank) enabled = true;
}

#else

bool DRBank::ObeyCommand(CommandT command, void* param) {
    switch (command) {
        case cmd_PlayBank:
            if (sPlayer != nullptr) sPlayer->PlayBank(this);
            return true;
        case cmd_OpenRowInst: {
            // The application opens the row's instrument from its file spec.
            const SInt32 row = param != nullptr ? *static_cast<const SInt32*>(param) : -1;
            if (row < 0 || row >= kBankMaxRows || !IsAssigned(row)) return true;
            FSSpec file = mBank->rows[row].file;
            // The parent gets a pointer to this local copy, which is valid only for the call.
            DRDoc::ObeyCommand(command, &file);
            return true;
        }
        default:
            // The command is reported as handled whatever the parent returns.
            DRDoc::ObeyCommand(command, param);
            return true;
    }
}

void DRBank::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, UInt16& mark,
                               Str255 name) {
    // Enabled even when no row is valid, in which case the load places no instrument.
    if (command == cmd_PlayBank) {
        enabled = true;
        return;
    }
    DRDoc::FindCommandStatus(command, enabled, usesMark, mark, name);
}

#endif
