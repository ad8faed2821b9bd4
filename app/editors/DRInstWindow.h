// The table window of an instrument: one row per sample row (up to kMaxInstRows),
// eleven columns. It gives the cells their texts, checks typed values (notes
// by name or number), enables a row's cells from its content, chooses a row's
// sample file or 'snd ' resource, places dropped sample files as a key map,
// and keeps the floating editors on the current instrument and row.
#pragma once

#include <array>
#include <memory>

#include "app/editors/DRDocWindow.h"
#include "model/DRDoc.h"

class DRInst;

// (1254 and 1255, the current instrument's commands, are the documents'.)
enum : CommandT {
    cmd_SelectedInstRow = 1256,
    cmd_OpenQuickSet = 1363,
    cmd_InstWindowGoing = 1375,
};
enum : PaneIDT { kTrackCheckBoxPane = 2 };

class DRInstWindow : public DRDocWindow {
public:
    static constexpr ClassIDT class_ID = FourCC("DRIW");
    static constexpr SInt32 kMaxRows = kMaxInstRows;
    static constexpr std::array<TableColumn, 11> kColumns{{{10000, true},
                                                           {11000, true},
                                                           {2000, true},
                                                           {3000, false},
                                                           {4000, false},
                                                           {5000, false},
                                                           {6000, false},
                                                           {7000, false},
                                                           {8000, false},
                                                           {9000, false},
                                                           {12000, false}}};

    explicit DRInstWindow(LStream* stream);
    ~DRInstWindow() override;

    // Builds the window of layout 1000 for an instrument, with its table.
    static LWindow* Make(DRInst* inst);

    void UpdateAllRows() override;
    void BuildTable() override;
    bool ValidateCell(SInt32 column, SInt32 row, unsigned char* text) override;
    UInt8 TakeLastNoteKey() override;
    void SelectRow(SInt32 row) override;
    void UpdateCell(SInt32 row, SInt32 column) override;
    void EnableRowCells(SInt32 row) override;
    void ProcessDroppedFiles() override;
    SInt32 GetMaxRows() override { return kMaxRows; }
    SInt32 GetNewDocumentRows() override;
    bool IsRowEmpty(SInt32 row) override;
    bool ObeyCommand(CommandT command, void* param) override;
    void ShowMessage(unsigned char show) { (void)show; }

    DRInst* GetInstrument() const { return mInstrument; }
    // The row's sample file, chosen by the user (a click on its file cell).
    void ChooseSampleFile(SInt32 row);
    // A 'snd ' resource of the row's file, chosen from a popup (its kind cell).
    void ChooseSoundResource(SInt32 row);

protected:
    void FinishCreateSelf() override;
    void ActivateSelf() override;
    void DeactivateSelf() override;
    void ReportBuildFailure() override;

private:
    void ShowDocMessage(Boolean show) override { ShowMessage(show); }
    void SendSelectedRow(SInt32 row);
    // Shows the 'snd ' resources of the current resource file; the chosen ID or -99.
    SInt16 ResourcePopup(SInt16 currentKind);
    // Asks for the first key when no dropped sample had a root key of its own.
    void AskForFirstKey();

    std::unique_ptr<SInt8[]> mDropRootKeys;
    std::unique_ptr<SInt16[]> mDropKinds;
    std::unique_ptr<SInt16[]> mDropOrder;
    DRInst* mInstrument = nullptr;
};
