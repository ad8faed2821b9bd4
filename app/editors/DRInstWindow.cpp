/*
 * The instrument table window is a DRDocWindow whose document is a DRInst. It fills each cell from
 * the instrument's cell text, checks typed notes and numbers before storing them, and enables a
 * row's cells according to its sound file and kind. Selection, activation and cell clicks are
 * passed on as commands through ObeyCommand, so the floating editors learn which instrument and
 * row are current. FinishCreateSelf must find the DRInst as the supercommander before the base
 * finishes creating the window. Row commands from the base are followed by envelope and tuning
 * refills, because the rows have moved.
 */
#include "app/editors/DRInstWindow.h"

#include "app/AppContext.h"
#include "app/editors/LDRCaption.h"
#include "app/editors/LDREditText.h"
#include "engine/CDRE.h"
#include "foundation/windows/CError.h"
#include "foundation/windows/CStdWindow.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LControl.h"
#include "platform/powerplant/UDesktop.h"

namespace {
constexpr ResIDT kInstWindowLayout = 1000;
constexpr ResIDT kQuickSetLayout = 1013;
// Columns 0 to 2 are captions: a click on column 0 selects its row, column 1 chooses a sample file
// and column 2 chooses a sound resource. Column 3 onward holds edit cells.
constexpr SInt32 kFileColumn = 1;
constexpr SInt32 kKindColumn = 2;
constexpr SInt32 kFirstEditColumn = 3;


// One rule for each numeric column from 6 on. The shift maps a signed range onto 0-based unsigned
// numbers, so a single low/high test also rejects negative input.
struct NumberRule {
    SInt32 shift;  // added before the unsigned range test
    UInt32 low, high;
    void (DRInst::*store)(int, SInt8);
    const unsigned char* message;
};
}  // namespace

// Each drop array has one entry per dropped file, as many as an instrument can have rows.
DRInstWindow::DRInstWindow(LStream* stream)
    : DRDocWindow(stream, kColumns),
      mDropRootKeys(std::make_unique<SInt8[]>(kMaxDroppedFiles)),
      mDropKinds(std::make_unique<SInt16[]>(kMaxDroppedFiles)),
      mDropOrder(std::make_unique<SInt16[]>(kMaxDroppedFiles)) {}

// The floating editors this window commands go back to the application first.
// The window goes only after the one behind it has come to the front: the
// application hears whose window it was.
DRInstWindow::~DRInstWindow() {
    // With no top commander left, no notice is sent.
    if (LCommander* app = LCommander::GetTopCommander(); app != nullptr)
        app->ProcessCommand(cmd_InstWindowGoing, mInstrument);
}

LWindow* DRInstWindow::Make(DRInst* inst) { return MakeFor<DRInstWindow>(kInstWindowLayout, inst); }

void DRInstWindow::FinishCreateSelf() {
    // The instrument is the supercommander that MakeFor passed in. Anything else throws before the
    // base finishes creating the window.
    mInstrument = dynamic_cast<DRInst*>(GetSuperCommander());
    ThrowIfNil_(mInstrument);
    DRDocWindow::FinishCreateSelf();
}

void DRInstWindow::ActivateSelf() {
    // Activation first marks this instrument as current for the editors, then tells them the
    // selected row, if there is one.
    ObeyCommand(cmd_CurrentInstActive, nullptr);
    if (mSelectedRow != -1) SendSelectedRow(mSelectedRow);
    DRDocWindow::ActivateSelf();
}

void DRInstWindow::DeactivateSelf() {
    DRDocWindow::DeactivateSelf();
    // The editors stay on this instrument while a window that shows no
    // document (the keyboard, the About box) or a dialog is in front of it:
    // they are what the user plays and edits alongside. A table that comes in
    // front says which instrument they show (a bank's: none).
    if (UDesktop::FetchTopRegular() == nullptr) ObeyCommand(cmd_CurrentInstInactive, nullptr);
}

void DRInstWindow::SendSelectedRow(SInt32 row) {
    SInt32 value = row;
    ObeyCommand(cmd_SelectedInstRow, &value);
}

void DRInstWindow::ReportBuildFailure() {
    CError::DoError("Error creating instrument window. Probably out of memory."_p);
}

void DRInstWindow::BuildTable() {
    BuildRows();
    // Note cells follow a MIDI keyboard only when MIDI input runs.
    const AppContext* context = FindAppContext(static_cast<const LCommander*>(this));
    if (context == nullptr || !context->coreMIDIUp) return;
    for (SInt32 r = 0; r < mBuiltRows; ++r)
        for (SInt32 c = 3; c <= 5; ++c)
            if (LDREditText* cell = GetEditCell(r, c)) cell->SetNoteEntry(true);
}

void DRInstWindow::UpdateAllRows() {
    for (SInt32 r = 0; r < static_cast<SInt32>(mNumRows); ++r) UpdateRow(r);
    // The track checkbox mirrors the instrument's track flag; a layout without it throws.
    auto* track = dynamic_cast<LControl*>(FindPaneByID(kTrackCheckBoxPane));
    ThrowIfNil_(track);
    track->SetValue(mInstrument->GetTrack() ? 1 : 0);
}

void DRInstWindow::SelectRow(SInt32 row) {
    DRDocWindow::SelectRow(row);
    // Every selection change reaches the editors; -1 (no selection) is not sent.
    if (mSelectedRow != -1) SendSelectedRow(mSelectedRow);
}

void DRInstWindow::UpdateCell(SInt32 row, SInt32 column) {
    Str255 text;
    mInstrument->GetCellStr(row, column, text);
    ShowCellText(row, column, text);
}

void DRInstWindow::EnableRowCells(SInt32 row) {
    // A file exists when its Pascal name has a nonzero length byte.
    const bool hasFile = mInstrument->GetSndFile(row).name[0] != 0;
    const SInt16 kind = mInstrument->GetResNum(row);
    const bool fileKind = kind == kResNumAIFF || kind == kResNumSDII || kind == kResNumWAVE;
    auto enable = [](LPane* pane, bool on) {
        ThrowIfNil_(pane);
        on ? pane->Enable() : pane->Disable();
    };
    // The kind cell is only for rows whose file is not one of the three file kinds. The edit cells
    // need a file and a kind other than none.
    enable(GetCellPane(row, kKindColumn), hasFile && !fileKind);
    for (SInt32 c = kFirstEditColumn; c < GetNumColumns(); ++c)
        enable(GetCellPane(row, c), hasFile && kind != kResNumNone);
}

SInt32 DRInstWindow::GetNewDocumentRows() { return DRInst::kNewRows; }

bool DRInstWindow::IsRowEmpty(SInt32 row) {
    // Empty means every field holds its cleared value: the file, kind, notes and group are 0,
    // while pitch, pan, velocities and level are -1.
    return mInstrument->GetSndFile(row).name[0] == 0 && mInstrument->GetResNum(row) == 0 &&
           mInstrument->GetLoNote(row) == 0 && mInstrument->GetHiNote(row) == 0 && mInstrument->GetPitch(row) == -1 &&
           mInstrument->GetPan(row) == -1 && mInstrument->GetMinVel(row) == -1 &&
           mInstrument->GetMaxVel(row) == -1 && mInstrument->GetLevel(row) == -1 && mInstrument->GetGroup(row) == 0;
}

UInt8 DRInstWindow::TakeLastNoteKey() {
    // Returns 0 when there is no instrument or no engine.
    CDRE* engine = mInstrument != nullptr ? mInstrument->GetEngine() : nullptr;
    return engine != nullptr ? engine->TakeLastNoteKey() : 0;
}

bool DRInstWindow::ValidateCell(SInt32 column, SInt32 row, unsigned char* text) {
    // Cells outside the edit columns or the live rows pass unchecked.
    if (column < kFirstEditColumn || column >= GetNumColumns() || row < 0 || row >= GetNumRows()) return true;
    bool valid = true;
    // Note columns take note names through NoteToNum and accept keys 1 to 127. The error message
    // names the notes according to the middle C setting.
    if (column <= 5) {
        int key = 0;
        mInstrument->NoteToNum(text, key);
        valid = key >= 1 && key <= 127;
        if (valid) {
            if (column == 3) mInstrument->SetLoNote(row, static_cast<SInt16>(key));
            if (column == 4) mInstrument->SetHiNote(row, static_cast<SInt16>(key));
            if (column == 5) mInstrument->SetPitch(row, static_cast<SInt8>(key));
        } else if (DRInst::GetMiddleC() == 60) {
            CError::DoError("Notes must be between 1 (C#-1) and 127 (G9)"_p);
        } else {
            CError::DoError("Notes must be between 1 (C#-2) and 127 (G8)"_p);
        }
    } else {
        static const NumberRule kRules[] = {
            {64, 0, 127, &DRInst::SetPan, "Pan must be between -64 and 63"_p},
            {0, 1, 127, &DRInst::SetMinVel, "Velocity must be between 1 and 127"_p},
            {0, 1, 127, &DRInst::SetMaxVel, "Velocity must be between 1 and 127"_p},
            {0, 0, 127, &DRInst::SetGroup, "Group must be between 0 (None) and 127"_p},
            {0, 0, 127, &DRInst::SetLevel, "Level must be between 0 and 127"_p},
        };
        // Column 6 is pan, 7 minimum velocity, 8 maximum velocity, 9 group and 10 level.
        const NumberRule& rule = kRules[column - 6];
        // The shifted value is what gets stored. Pan "-10" becomes 54 and is accepted. Pan "-70"
        // gives -6, which wraps to a huge unsigned number and fails the high test.
        const UInt32 n = static_cast<UInt32>(TypedNumber(text)) + static_cast<UInt32>(rule.shift);
        valid = n >= rule.low && n <= rule.high;
        if (valid)
            (mInstrument->*rule.store)(row, static_cast<SInt8>(n));
        else
            CError::DoError(rule.message);
    }
    // The cell text is rewritten from the stored value either way, so a refused entry shows the
    // previous value again.
    mInstrument->GetCellStr(row, column, text);
    return valid;
}

bool DRInstWindow::ObeyCommand(CommandT command, void* param) {
    // A cell click arrives as its pane ID. Recomputing the ID from the decoded row and column
    // keeps other commands whose numbers fall in cell ranges from being taken for clicks.
    const SInt32 column = GetColumnOfPane(command);
    const SInt32 row = GetRowOfPane(command);
    const bool isClick = column <= kKindColumn && row >= 0 && row < GetNumRows() && GetPaneID(row, column) == command;
    if (isClick) {
        // A cell edit that refuses to end cancels the click.
        if (!EndCellEdit()) return true;
        if (column == 0) {
            SelectRow(row);
            return true;
        }
        if (column == kFileColumn)
            ChooseSampleFile(row);
        else
            ChooseSoundResource(row);
        SendSelectedRow(row);
        // After choosing, the editors hear the row, and the selected row is selected again through
        // the virtual SelectRow.
        DRDocWindow::ObeyCommand(cmd_ClearRowSelection, nullptr);
        return true;
    }
    switch (command) {
        case cmd_Cut:
        case cmd_Paste:
        case cmd_Clear:
        case cmd_InsertRow:
        case cmd_DeleteRow:
            DRDocWindow::ObeyCommand(command, param);
            // The rows' envelopes and tunings moved.
            DRDocWindow::ObeyCommand(cmd_RefillEnvelope, nullptr);
            DRDocWindow::ObeyCommand(cmd_RefillTuning, nullptr);
            return true;
        case cmd_OpenQuickSet:
            // The dialog works on this window's instrument.
            if (LWindow* dialog = CStdWindow::CreateWindow(kQuickSetLayout, mInstrument)) dialog->Show();
            return true;
        case cmd_NormaliseLevels:
            // Every level cell is filled again afterwards: a typed level is
            // taken (or refused) first, as a sort does.
            if (!EndCellEdit()) return true;
            return DRDocWindow::ObeyCommand(command, param);
        default: return DRDocWindow::ObeyCommand(command, param);
    }
}
