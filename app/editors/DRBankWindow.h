// The table window of a bank: one row per bank row (up to kBankMaxRows), nine
// columns. It gives the cells their texts, checks typed values, enables a row's cells
// when the row names an instrument, chooses a row's instrument file and turns
// dropped instrument files into rows.
#pragma once

#include <array>

#include "app/editors/DRDocWindow.h"
#include "model/BankRow.h"

class DRBank;

enum : CommandT { cmd_OpenRowInstrument = 1335 };

class DRBankWindow : public DRDocWindow {
public:
    static constexpr ClassIDT class_ID = FourCC("DRBW");
    static constexpr SInt32 kMaxRows = kBankMaxRows;
    static constexpr std::array<TableColumn, 9> kColumns{{{20000, true},
                                                          {21000, true},
                                                          {22000, false},
                                                          {23000, false},
                                                          {24000, false},
                                                          {25000, false},
                                                          {26000, false},
                                                          {27000, false},
                                                          {28000, false}}};

    explicit DRBankWindow(LStream* stream);

    // Builds the window of layout 1001 for a bank, with its table.
    static LWindow* Make(DRBank* bank);

    void UpdateAllRows() override;
    void BuildTable() override { BuildRows(); }
    bool ValidateCell(SInt32 column, SInt32 row, unsigned char* text) override;
    void UpdateCell(SInt32 row, SInt32 column) override;
    void EnableRowCells(SInt32 row) override;
    void ProcessDroppedFiles() override;
    SInt32 GetMaxRows() override { return kMaxRows; }
    SInt32 GetNewDocumentRows() override { return kBankNewRows; }
    bool IsRowEmpty(SInt32 row) override;
    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;

    DRBank* GetBank() const { return mBank; }
    // The row's instrument file, chosen by the user (a click on its file cell).
    void ChooseInstrument(SInt32 row);

protected:
    void FinishCreateSelf() override;
    void ActivateSelf() override;

private:
    DRBank* mBank = nullptr;
};
