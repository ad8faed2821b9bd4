// Small notifications between documents and the parts of the application that
// come later (table windows, the audio output). A document works without any
// of them: each is optional and registered by its owner.
#pragma once

#include "platform/carbon/MacTypes.h"

class DRInst;

// What a document's table window does for its document. The window registers
// itself with DRDoc::SetView when it is built and unregisters when it goes.
class DRDocView {
public:
    virtual ~DRDocView() = default;
    virtual void UpdateRow(int row) = 0;
    virtual void UpdateAllRows() = 0;
    virtual void SetTitle(ConstStr255Param title) = 0;
    virtual void ShowMessage(Boolean show) { (void)show; }
};

// What the application's audio output does for an instrument (commands 1290,
// 1318 and 1334). Registered once by the application; the plug-ins have none.
class DRInstPlayer {
public:
    virtual ~DRInstPlayer() = default;
    // Enters the instrument again into the engine when it is the one playing.
    virtual void ReloadPlayingInst(DRInst* inst, int channel) = 0;
    // Stops the output when this instrument is the one playing.
    virtual void StopIfPlaying(DRInst* inst) = 0;
    // Plays the instrument on a MIDI channel (stopping what plays, recording set-up).
    virtual void PlayInst(DRInst* inst, int channel) = 0;
};
