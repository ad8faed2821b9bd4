// The application's menu bar: the menus, their items, command numbers and key
// equivalents (Ctrl stands for the command key).
#pragma once

#include <memory>

#include "platform/carbon/MacTypes.h"

class LMenuBar;

enum : SInt16 {
    kAppMenuID = 128,
    kFileMenuID = 129,
    kEditMenuID = 130,
    kPlayMenuID = 131,
    kWindowMenuID = 132,
    kMidiMenuID = 133,
    kHelpMenuID = 134,
    kInstrumentMenuID = 135,
    // Submenus, shown under an item of the menus above.
    kSortSubmenuID = 136,         // Edit > Sort Rows By: one item per column of the front table
    kPlayChannelSubmenuID = 137,  // Play > Play Instrument on Channel: channels 1 to 16
};

// Items of the Window menu before the document items.
constexpr SInt16 kWindowMenuFixedItems = 7;

std::unique_ptr<LMenuBar> MakeAppMenuBar();
