// What an edit cell asks of the table it sits in. The table window carries
// the cells and implements this; the cell knows only this side of it, so the
// two do not depend on each other's headers.
#pragma once

#include "platform/carbon/MacTypes.h"

class CellTable {
public:
    // The row and column of a cell pane in the table.
    virtual SInt32 GetRowOfPane(SInt32 paneID) = 0;
    virtual SInt32 GetColumnOfPane(SInt32 paneID) = 0;
    // Checks a typed cell text; stores it when valid; text becomes the stored
    // value's text in every case. False after the table showed why.
    virtual bool ValidateCell(SInt32 column, SInt32 row, unsigned char* text) = 0;
    // The key last played on a MIDI keyboard into the table's engine, taken
    // once (0: none, or no engine plays for the table).
    virtual UInt8 TakeLastNoteKey() { return 0; }

protected:
    ~CellTable() = default;
};
