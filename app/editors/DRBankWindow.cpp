/*
 * Fills a bank's table from its DRBank and writes typed or chosen values back into it. Columns 0
 * and 1 are caption cells: a click on column 0 selects the row, and a click on column 1 chooses
 * the row's instrument file. Columns 2 to 8 are edit cells, each checked by the kRules entry at
 * column − 2. A row's instrument comes from a file chooser or from dropped instrument files, which
 * DRDocWindow collects and passes to ProcessDroppedFiles at idle time. Either way, attributes that
 * are still unset get default values.
 */
#include "app/editors/DRBankWindow.h"

#include <string>

#include "foundation/windows/CError.h"
#include "foundation/windows/CStdWindow.h"
#include "model/DRBank.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/UNavServicesDialogs.h"

namespace {
constexpr ResIDT kBankWindowLayout = 1001;
constexpr OSType kInstFileType = FourCC("DRIN");

// A typed value n is valid when n + shift, taken as unsigned, lies in low to high; any n below
// -shift wraps to a huge number and fails. For pan, -64 gives 0, 63 gives 127, and -65 wraps and
// is refused.
struct BankRule {
    SInt32 shift;  // added before the unsigned range test
    UInt32 low, high;
    void (*store)(DRBank&, int row, SInt32 value);
    const unsigned char* message;
};

static_assert(kOutputPairs == 4, "the output message names the pairs");

// One entry per edit column in column order, from column 2 (MIDI channel) to column 8 (bank). The
// store functions get the typed value; only pan adds its shift before storing.
const BankRule kRules[] = {
    {0, 0, 16, [](DRBank& b, int r, SInt32 v) { b.SetMidiChnl(r, v); },
     "MIDI channel must be between 0 (no channel) and 16"_p},
    {0, 1, kOutputPairs, [](DRBank& b, int r, SInt32 v) { b.SetOutput(r, v); }, "Output must be between 1 and 4"_p},
    {0, 1, 127, [](DRBank& b, int r, SInt32 v) { b.SetLevel(r, v); }, "Level must be between 1 and 127"_p},
    {64, 0, 127, [](DRBank& b, int r, SInt32 v) { b.SetPan(r, v + 64); }, "Pan must be between -64 and 63"_p},
    {120, 0, 240, [](DRBank& b, int r, SInt32 v) { b.SetTranspose(r, v); },
     "Transpose must be between -120 and 120"_p},
    {0, 0, 128, [](DRBank& b, int r, SInt32 v) { b.SetPatch(r, static_cast<unsigned char>(v)); },
     "Patch must be between 0 (no patch number) and 128"_p},
    {0, 0, 128, [](DRBank& b, int r, SInt32 v) { b.SetBank(r, static_cast<unsigned char>(v)); },
     "Bank must be between 0 (no bank number) and 128"_p},
};

}  // namespace

DRBankWindow::DRBankWindow(LStream* stream) : DRDocWindow(stream, kColumns) {}

LWindow* DRBankWindow::Make(DRBank* bank) { return MakeFor<DRBankWindow>(kBankWindowLayout, bank); }

void DRBankWindow::FinishCreateSelf() {
    // The window's supercommander must be a DRBank; the base class then also requires it to be a
    // DRDoc.
    mBank = dynamic_cast<DRBank*>(GetSuperCommander());
    ThrowIfNil_(mBank);
    DRDocWindow::FinishCreateSelf();
}

void DRBankWindow::ActivateSelf() {
    // A bank's table in front: the floating editors show no instrument.
    ObeyCommand(cmd_CurrentInstInactive, nullptr);
    DRDocWindow::ActivateSelf();
}

void DRBankWindow::UpdateAllRows() {
    for (SInt32 r = 0; r < GetNumRows(); ++r) UpdateRow(r);
}

void DRBankWindow::UpdateCell(SInt32 row, SInt32 column) {
    Str255 text;
    mBank->GetCellStr(row, column, text);
    ShowCellText(row, column, text);
}

void DRBankWindow::EnableRowCells(SInt32 row) {
    // When the file name's length byte is 0, only the two caption cells of the row stay enabled.
    const bool hasFile = mBank->GetInstFile(row).name[0] != 0;
    for (SInt32 c = 2; c < GetNumColumns(); ++c) {
        LPane* cell = GetCellPane(row, c);
        ThrowIfNil_(cell);
        hasFile ? cell->Enable() : cell->Disable();
    }
}

bool DRBankWindow::IsRowEmpty(SInt32 row) { return mBank->GetInstFile(row).name[0] == 0; }

bool DRBankWindow::ValidateCell(SInt32 column, SInt32 row, unsigned char* text) {
    // Positions outside the edit columns or the row count are accepted without touching the text.
    if (column < 2 || column >= GetNumColumns() || row < 0 || row >= GetNumRows()) return true;
    const BankRule& rule = kRules[column - 2];
    const SInt32 n = TypedNumber(text);
    // TypedNumber gives 0x7FFFFFFF for more than six digits, and no rule accepts that value. The
    // text is refilled from the bank in both outcomes, so a refused entry shows the stored value
    // again.
    const UInt32 shifted = static_cast<UInt32>(n) + static_cast<UInt32>(rule.shift);
    const bool valid = shifted >= rule.low && shifted <= rule.high;
    if (valid)
        rule.store(*mBank, row, n);
    else
        CError::DoError(rule.message);
    mBank->GetCellStr(row, column, text);
    return valid;
}

bool DRBankWindow::ObeyCommand(CommandT command, void* param) {
    const SInt32 column = GetColumnOfPane(command);
    const SInt32 row = GetRowOfPane(command);
    // Caption cells send their own pane ID as the command. GetColumnOfPane maps unknown IDs to
    // column 0, so the GetPaneID check keeps other commands out.
    if (column <= 1 && row >= 0 && row < GetNumRows() && GetPaneID(row, column) == command) {
        // When EndCellEdit refuses, the click is consumed and nothing else happens.
        if (!EndCellEdit()) return true;
        if (column == 0) {
            SelectRow(row);
        } else {
            ChooseInstrument(row);
            DRDocWindow::ObeyCommand(cmd_ClearRowSelection, nullptr);
        }
        return true;
    }
    if (command == cmd_OpenRowInstrument) {
        if (mSelectedRow < 0) return true;
        SInt32 selected = mSelectedRow;
        return DRDocWindow::ObeyCommand(command, &selected);
    }
    return DRDocWindow::ObeyCommand(command, param);
}

void DRBankWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                     Str255 outName) {
    if (command == cmd_OpenRowInstrument) {
        // Enabled only while a row is selected; -1 means no row is selected.
        outEnabled = mSelectedRow != -1;
        return;
    }
    DRDocWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void DRBankWindow::ChooseInstrument(SInt32 r) {
    FSSpec file;
    UNavServicesDialogs::LFileChooser chooser;
    chooser.SetTitle("Choose Instrument");
    chooser.SetPrompt("Choose the instrument of row " + std::to_string(r + 1) + ":");
    chooser.SetKindName("Dorvu instruments");
    if (!chooser.AskChooseOneFile(LFileTypeList(kInstFileType), file)) return;
    mBank->SetInstFile(r, file);
    // Unset attributes get the usual values: -1, -127 and 0 mark "not set".
    auto fill = [this, r](bool unset, SInt32 column, auto set) {
        if (!unset) return;
        set();
        UpdateCell(r, column);
    };
    // Channels cycle with the row: row index 16 gets channel 1 again.
    fill(mBank->GetMidiChnl(r) == 0, 2, [&] { mBank->SetMidiChnl(r, r % 16 + 1); });
    fill(mBank->GetOutput(r) == 0, 3, [&] { mBank->SetOutput(r, 1); });
    fill(mBank->GetLevel(r) == -1, 4, [&] { mBank->SetLevel(r, 127); });
    fill(mBank->GetPan(r) == -1, 5, [&] { mBank->SetPan(r, 64); });
    fill(mBank->GetTranspose(r) == -127, 6, [&] { mBank->SetTranspose(r, 0); });
    fill(mBank->GetPatch(r) == 0, 7, [&] { mBank->SetPatch(r, static_cast<unsigned char>(r % 128 + 1)); });
    fill(mBank->GetBank(r) == 0, 8, [&] { mBank->SetBank(r, 1); });
    UpdateCell(r, 1);
    EnableRowCells(r);
    SendModified();
}

void DRBankWindow::ProcessDroppedFiles() {
    SInt32 placed = 0;
    // Each accepted file takes the first empty row, or else a row appended by ChangeNumRows, which
    // rebuilds the table. At the row limit the count does not grow, and the file is skipped.
    for (SInt32 i = 0; i < mDroppedCount; ++i) {
        const HFSFlavor& dropped = mDroppedFiles[static_cast<std::size_t>(i)];
        mDropAccepted[static_cast<std::size_t>(i)] = dropped.fileType == kInstFileType ? 1 : 0;
        if (!mDropAccepted[static_cast<std::size_t>(i)]) continue;
        SInt32 row = FindFirstEmptyRow();
        if (row == -1) {
            row = GetNumRows();
            ChangeNumRows(+1);
        }
        if (row >= kMaxRows || row >= GetNumRows()) continue;  // the table is full
        mBank->SetInstFile(row, dropped.fileSpec);
        // Channels count the files placed, not the rows: the third placed file gets channel 3 in
        // whatever row it lands.
        mBank->SetMidiChnl(row, placed % 16 + 1);
        mBank->SetOutput(row, 1);
        mBank->SetLevel(row, 127);
        mBank->SetPan(row, 64);
        mBank->SetTranspose(row, 0);
        mBank->SetPatch(row, static_cast<unsigned char>(row % 128 + 1));
        mBank->SetBank(row, 1);
        UpdateRow(row);
        ++placed;
    }
}
