// Playing a bank or an instrument through the output chain, and stopping it.
// All of it runs on the main thread; the render callback (CDR_AUHAL) is the
// only part on the audio thread.
#pragma once

#include "app/AppContext.h"
#include "app/CDR_AUHAL.h"

class DRBank;
class DRInst;

// Each plays with the context's engine and settings, and keeps the running
// output and the playing instrument in it.
void PlayBank(AppContext& context, DRBank* bank);
void PlayInst(AppContext& context, DRInst* inst, int channel);
void ReloadPlayingInst(AppContext& context, DRInst* inst, int channel);
// 0 on success, 2 on failure (its messages shown).
SInt16 StartSoundOutput(AppContext& context);
void StopSoundOutput(AppContext& context);
void StopIfPlaying(AppContext& context, DRInst* inst);
void WaitTicks(UInt32 ticks);

// What the play commands do first: stop, arm the recording as the
// preferences say and ask for its file; false when the play is cancelled.
Boolean PrepareToPlay(AppContext& context);

// Registers the output chain and the CoreMIDI input with the documents
// (play, reload and stop commands; each finds the context of the document's
// application) and with the application shell; called once before the
// application object is made.
void RegisterAudioOutputAndMIDI();
