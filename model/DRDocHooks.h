// Small notifications between documents and the parts of the application that
// come later (table windows, the audio output). A document works without any
// of them: each is optional and registered by its owner.
#pragma once

#include "platform/carbon/MacTypes.h"

class DRInst;
class LFile;

// What a document's table window does for its document. The window registers
// itself with DRDoc::SetView when it is built and unregisters when it goes.
class DRDocView {
public:
    virtual ~DRDocView() = default;
    virtual void UpdateRow(int row) = 0;
    virtual void UpdateAllRows() = 0;
    virtual void SetTitle(ConstStr255Param title) = 0;
    virtual void ShowMessage(Boolean show) { (void)show; }
    // The document has a file the window may keep its position in ('WDAT' 128);
    // never called for a document opened read-only.
    virtual void KeepPositionIn(LFile* file) { (void)file; }
    // A new document's window: its standard size and its first message.
    virtual void ShowAsNew() {}
    // An opened document's window, once it shows the file's rows and before
    // it takes the place stored in the file: as tall as a new document's.
    virtual void ShowAsOpened() {}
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
