// The base of the floating editors of the current instrument (envelope,
// filter, LFO, tuning). Such a window never takes the keyboard target when it
// comes forward, passes Close and the menus' status to the window behind it,
// and its close box closes it at once.
//
// Each editor exchanges a by-value copy of one of the instrument's parameter
// records with the application: a Set operation fills it (null disables it
// and keeps the copy), a Get operation reads the controls back, every user
// change sends the editor's changed command up the commander chain, and the
// destructor sends its closed command. Without a record the window is
// disabled and shows none of its controls.
#pragma once

#include "foundation/windows/CStdWindow.h"

class CDRFloatingWindow : public CStdWindow {
public:
    explicit CDRFloatingWindow(LStream* stream);
    ~CDRFloatingWindow() override;

    void Activate() override;
    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void ClickInGoAway(const EventRecord& event) override;
    Boolean CanResize() override { return false; }

protected:
    // Enables the window with its controls and shows them, or disables and hides them all.
    void EnableWindow(bool enabled);
    // Moves the window so that the top-left corner of its content lies there.
    void PlaceAt(SInt32 left, SInt32 top);
    // The editor's command for a control's value message: the changed command
    // while the editor is ready (its result), else nothing (true).
    bool SendChanged(bool ready, CommandT changedCommand);
    // Up and down arrows step the row popup (which clamps, and announces a
    // change); other keys go to the dialog box's handling.
    bool HandleRowKeys(const EventRecord& event, PaneIDT rowPopup);
};
