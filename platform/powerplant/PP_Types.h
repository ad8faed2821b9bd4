// Basic types of the framework: pane, message and command numbers, 32-bit
// image coordinates, tri-states and the framework's standard commands.
#pragma once

#include "platform/carbon/MacTypes.h"

using PaneIDT = SInt32;
using MessageT = SInt32;
using CommandT = SInt32;
using ClassIDT = FourCharCode;
using ResIDT = SInt16;

constexpr PaneIDT PaneIDT_Undefined = -1;
constexpr PaneIDT PaneIDT_Unspecified = -2;

struct SPoint32 {
    SInt32 h = 0;
    SInt32 v = 0;
    friend bool operator==(const SPoint32&, const SPoint32&) = default;
};

struct SDimension16 {
    SInt16 width = 0;
    SInt16 height = 0;
};

struct SDimension32 {
    SInt32 width = 0;
    SInt32 height = 0;
};

struct SBooleanRect {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};

// Enable, activate and visible states: Latent means "on by itself, but off
// because a superview is off"; it becomes On again when the superview does.
enum ETriState : UInt8 { triState_Off, triState_Latent, triState_On };

enum EMessageStatus : SInt32 { messageNotHandled = 0, messageHandled = 1 };

// Standard messages and commands.
enum : MessageT {
    msg_Nothing = 0,
    msg_OK = 900,
    msg_Cancel = 901,
    msg_BroadcasterDied = 902,
    msg_ControlClicked = 903,
    msg_TabSelect = 904,
};

enum : CommandT {
    cmd_Nothing = 0,
    cmd_About = 1,
    cmd_New = 2,
    cmd_Open = 3,
    cmd_Close = 4,
    cmd_Save = 5,
    cmd_SaveAs = 6,
    cmd_Revert = 7,
    cmd_PageSetup = 8,
    cmd_Print = 9,
    cmd_Quit = 10,
    cmd_Undo = 11,
    cmd_Cut = 12,
    cmd_Copy = 13,
    cmd_Paste = 14,
    cmd_Clear = 15,
    cmd_SelectAll = 16,
    cmd_PrintOne = 17,
    cmd_UseMenuItem = -1,  // synthetic commands of items without a number are negative
};

// A menu item without a command number travels as a synthetic command: the
// negative of (menuID << 16 | item). Item 0 stands for the menu's title, whose
// status decides whether the menu is enabled.
constexpr CommandT SyntheticCommandFor(SInt16 menuID, SInt16 item) {
    return -((static_cast<SInt32>(menuID) << 16) | static_cast<UInt16>(item));
}
inline bool IsSyntheticCommand(CommandT command, SInt16& menuID, SInt16& item) {
    if (command >= 0 || command == cmd_UseMenuItem) return false;
    const SInt32 positive = -command;
    menuID = static_cast<SInt16>(positive >> 16);
    item = static_cast<SInt16>(positive & 0xFFFF);
    return menuID != 0;
}
