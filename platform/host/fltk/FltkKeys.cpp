#include "platform/host/fltk/FltkKeys.h"

#include <FL/Enumerations.H>

#include "platform/powerplant/Events.h"

namespace fltkhost {
namespace {

struct SpecialKey {
    int flKey;
    UInt8 macCode;
};

constexpr SpecialKey kSpecialKeys[] = {
    {FL_Enter, char_Return},     {FL_KP_Enter, char_Enter},     {FL_Left, char_LeftArrow},
    {FL_Right, char_RightArrow}, {FL_Up, char_UpArrow},         {FL_Down, char_DownArrow},
    {FL_Page_Up, char_PageUp},   {FL_Page_Down, char_PageDown}, {FL_Home, char_Home},
    {FL_End, char_End},          {FL_Help, char_Help},          {FL_BackSpace, char_Backspace},
    {FL_Tab, char_Tab},          {FL_Escape, char_Escape},      {FL_Delete, char_FwdDelete},
};

constexpr UInt8 kFunctionKeyCode = 16;  // what a Mac reports for F1..F15

}  // namespace

std::string MacCharCodes(int flKey, std::string_view eventText, int flState) {
    for (const SpecialKey& key : kSpecialKeys)
        if (key.flKey == flKey) return std::string(1, static_cast<char>(key.macCode));
    if (flKey >= FL_F + 1 && flKey <= FL_F + 15) return std::string(1, static_cast<char>(kFunctionKeyCode));
    const bool printableKey = flKey > 0x20 && flKey < 0x7F;
    // With the command key the character is the key's own (Ctrl-S gives 's',
    // not the control character the keyboard layout would give).
    if ((flState & FL_CTRL) != 0 && printableKey) return std::string(1, static_cast<char>(flKey));
    if (!eventText.empty() && static_cast<unsigned char>(eventText[0]) >= 0x20) return std::string(eventText);
    // A key released after its modifiers still carries the control character
    // it was pressed with: it reports the key's own character too.
    if (printableKey) return std::string(1, static_cast<char>(flKey));
    return {};
}

UInt16 MacModifiers(int flState) {
    UInt16 mods = 0;
    if ((flState & FL_BUTTONS) == 0) mods |= btnState;
    if (flState & FL_CTRL) mods |= cmdKey;
    if (flState & FL_SHIFT) mods |= shiftKey;
    if (flState & FL_CAPS_LOCK) mods |= alphaLock;
    if (flState & FL_ALT) mods |= optionKey;
    return mods;
}

}  // namespace fltkhost
