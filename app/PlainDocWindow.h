// A plain document window (a title, the menu bar, no table) that instruments
// and banks get while no table window maker is registered, so that a document
// the user makes or opens is visible and can be saved and closed.
#pragma once

class DRBank;
class DRInst;
class LWindow;

LWindow* MakePlainInstWindow(DRInst* inst);
LWindow* MakePlainBankWindow(DRBank* bank);

// Registers the plain windows for the kinds that have no window maker yet.
void UsePlainDocWindowsWhereMissing();
