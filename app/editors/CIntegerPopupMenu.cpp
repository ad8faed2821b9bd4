/*
 * A popup button whose items are consecutive integers; item k shows the number first + k - 1.
 */
#include "app/editors/CIntegerPopupMenu.h"

#include <string>

CIntegerPopupMenu::CIntegerPopupMenu(LStream* stream) : LPopupButton(stream) {}

void CIntegerPopupMenu::SetRange(SInt32 last, SInt32 first) {
    DeleteAllMenuItems();
    // Counting in SInt64 keeps n from overflowing when last is the largest SInt32; a first greater
    // than last, as in SetRange(0, 1), leaves the menu empty.
    for (SInt64 n = first; n <= last; ++n) {
        std::string text = std::to_string(n);
        // For example, -5 is shown as an en dash followed by 5.
        if (n < 0) text.replace(0, 1, "\xE2\x80\x93");  // the en dash, in UTF-8
        AppendMenu(text);
    }
}
