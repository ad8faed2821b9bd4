/*
 * Pane, number and window-size helpers shared by the editor windows and dialogs. Texts pass
 * between Pascal strings and std::string byte for byte, and ParseDecimal feeds ReadRangedField,
 * which either stores a value within range or alerts and resets the field.
 */
#include "app/editors/EditorPanes.h"

#include <algorithm>
#include <cstring>

#include "foundation/windows/CError.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDesktop.h"

std::string PaneText(const LPane& pane) {
    Str255 text;
    pane.GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void SetPaneText(LPane& pane, const std::string& text) {
    Str255 pascal;
    // Texts longer than 255 bytes are cut to fit the Pascal string.
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    pascal[0] = static_cast<unsigned char>(n);
    std::memcpy(pascal + 1, text.data(), n);
    pane.SetDescriptor(pascal);
}

bool ParseDecimal(const std::string& text, SInt32& value) {
    std::size_t i = 0;
    bool negative = false;
    // A lone sign, or an empty text, reads as 0 and succeeds.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    SInt64 magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // The check runs on every digit, so very long digit strings stop before the 64-bit value
        // can overflow. The limit admits 2147483648 so that its negative form, the smallest 32-bit
        // value, can be read.
        if (magnitude > SInt64{0x80000000}) return false;
    }
    const SInt64 signedValue = negative ? -magnitude : magnitude;
    // The positive 2147483648 is refused here.
    if (signedValue > 0x7FFFFFFF) return false;
    value = static_cast<SInt32>(signedValue);
    return true;
}

void ReadRangedField(LPane& field, SInt32 lo, SInt32 hi, SInt32& ioValue, const char* alert, const char* resetText) {
    SInt32 typed = 0;
    if (ParseDecimal(PaneText(field), typed) && typed >= lo && typed <= hi) {
        ioValue = typed;
        return;
    }
    Str255 message;
    // The alert is cut to 255 bytes to fit a Pascal string.
    const std::size_t n = std::min<std::size_t>(std::strlen(alert), 255);
    message[0] = static_cast<unsigned char>(n);
    std::memcpy(message + 1, alert, n);
    CError::DoError(message);
    SetPaneText(field, resetText);
}

Rect DesktopBounds() {
    Rect bounds;
    UDesktop::GetDesktopBounds(bounds);
    return bounds;
}

SInt16 WindowWidth(const LWindow& window) {
    Rect bounds;
    window.GetGlobalBounds(bounds);
    return static_cast<SInt16>(bounds.right - bounds.left);
}

SInt16 WindowHeight(const LWindow& window) {
    Rect bounds;
    window.GetGlobalBounds(bounds);
    return static_cast<SInt16>(bounds.bottom - bounds.top);
}
