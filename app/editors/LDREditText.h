// The edit cell of the document tables: a fast edit field that knows its
// table window, row and column. Its typed value is checked and stored by the
// window before the cell lets the target go; Return and Enter end the edit,
// the up and down arrows move to the same column's cell of the next row. A
// note cell can take the key last played on a MIDI keyboard as its value.
#pragma once

#include "app/editors/CellTable.h"
#include "app/editors/LFastEditField.h"
#include "platform/powerplant/LBroadcaster.h"

// Messages a cell broadcasts to its window.
enum : MessageT {
    msg_CellEndEdit = 1204,      // the window takes the target
    msg_ClearRowSelection = 1279,
    msg_CellRowUp = 1311,        // the same column, one row up
    msg_CellRowDown = 1312,      // one row down
};

class LDREditText : public LFastEditField, public LBroadcaster {
public:
    static constexpr ClassIDT class_ID = FourCC("DRtx");

    explicit LDREditText(LStream* stream);
    LDREditText(const LDREditText& original);

    // Caches the cell's row and column from its table (after its pane ID is set).
    void SetTable(CellTable* table);
    CellTable* GetTable() const { return mTable; }
    void SetNoteEntry(bool on) { mNoteEntry = on ? 1 : 0; }
    bool HasNoteEntry() const { return mNoteEntry != 0; }
    SInt16 GetRow() const { return mRow; }
    SInt32 GetColumn() const { return mColumn; }

    bool AllowDontBeTarget(LCommander* newTarget) override;
    bool HandleKeyPress(const EventRecord& event) override;
    void SpendTime(const EventRecord& event) override;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void BeTarget() override;

private:
    bool Check(unsigned char* text);

    CellTable* mTable = nullptr;
    UInt8 mNoteEntry = 0;
    SInt16 mRow = 0;
    SInt32 mColumn = 0;
    bool mChecking = false;  // a check (and maybe its alert) is under way
};
