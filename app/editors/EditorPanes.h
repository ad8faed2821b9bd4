// Small helpers that the editor windows and dialogs share: finding a pane of
// the kind a window needs, showing and reading numbers in text fields, and
// placing a window on the desktop.
#pragma once

#include <string>

#include "platform/carbon/LException.h"
#include "platform/powerplant/LView.h"

class LWindow;

// The pane of that ID as the class the window needs; the framework's
// exception 'nilP' when it is missing or of another kind.
template <class T>
T& FindPaneAs(LView& view, PaneIDT id) {
    T* pane = dynamic_cast<T*>(view.FindPaneByID(id));
    if (pane == nullptr) LException::Throw(err_NilPointer);
    return *pane;
}

// A pane's text (its descriptor) as UTF-8, and set from UTF-8.
std::string PaneText(const LPane& pane);
void SetPaneText(LPane& pane, const std::string& text);

// The whole decimal number of a typed text, as the platform's conversion
// reads it (optional sign, digits up to the first other character; empty is
// 0). False when the digits do not fit 32 bits: such a text is out of every
// range rather than wrapped into one.
bool ParseDecimal(const std::string& text, SInt32& value);

// Reads a typed number into ioValue when it lies in lo..hi. Otherwise the
// stop alert `alert` is shown, the field's text becomes `resetText` and
// ioValue keeps what it had.
void ReadRangedField(LPane& field, SInt32 lo, SInt32 hi, SInt32& ioValue, const char* alert, const char* resetText);

// The bounding box of every screen (global).
Rect DesktopBounds();
// The window's content size.
SInt16 WindowWidth(const LWindow& window);
SInt16 WindowHeight(const LWindow& window);
