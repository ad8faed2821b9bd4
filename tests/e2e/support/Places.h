// Where things are in the application's windows, computed from a window's
// place on the screen and the application's own layout tables (the window
// resources in app/resources/*Layouts.cpp), as a user would find them by eye.
#pragma once

#include "tests/e2e/support/Screen.h"

namespace e2e {

// A cell of an instrument table window (row and column from 0; columns in
// the window's order: #, Sample, Kind, Low, High, Root, Pan, Vel lo, Vel hi,
// Group, Level).
Box InstrumentCell(const Shown& table, int row, int column);
enum InstrumentColumn { kSampleColumn = 1, kLowColumn = 3, kHighColumn = 4, kRootColumn = 5, kLevelColumn = 10 };
// The rows of an instrument table, from the first row's top to the last's bottom.
Box InstrumentRows(const Shown& table, int rows);

// The scroller of an instrument table: its rows' view with the vertical
// scroll bar along its right edge, down to the window's bottom.
Box InstrumentScroller(const Shown& table);

// A point on a key of the on-screen keyboard where only that key is hit
// (the lower half of a white key).
struct Spot {
    int x = 0, y = 0;
};
Spot KeyboardKey(const Shown& keyboardWindow, int key);

// The velocity knob of the amplitude envelope editor and the number beside it.
Box EnvelopeVelocityKnob(const Shown& envelopeWindow);
Box EnvelopeVelocityNumber(const Shown& envelopeWindow);

}  // namespace e2e
