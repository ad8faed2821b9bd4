// Playing a bank or an instrument through the output chain, and stopping it.
// All of it runs on the main thread; the render callback (CDR_AUHAL) is the
// only part on the audio thread.
#pragma once

#include "app/CDR_AUHAL.h"
#include "app/DorvuApp.h"  // gEngine

class DRBank;
class DRInst;

// The running output object, from a start (successful or not) until the next stop.
extern CDR_AUHAL* gOutputUnit;
// The instrument playing when an instrument (not a bank) was started.
extern DRInst* gPlayingInst;

void PlayBank(DRBank* bank);
void PlayInst(DRInst* inst, int channel);
void ReloadPlayingInst(DRInst* inst, int channel);
// 0 on success, 2 on failure (its messages shown).
SInt16 StartSoundOutput();
void StopSoundOutput();
void StopIfPlaying(DRInst* inst);
// The preference's rate: codes 1, 2, 3 are 88200, 96000, 192000 Hz, any
// other value an unsigned 16.16 rate.
double SampleRateCodeToHz(UInt32 value);
void WaitTicks(UInt32 ticks);

// What the play commands do first: stop, arm the recording as the
// preferences say and ask for its file; false when the play is cancelled.
Boolean PrepareToPlay();

// Registers the output chain and the CoreMIDI input with the documents
// (play, reload and stop commands) and with the application shell; called
// once before the application object is made.
void RegisterAudioOutputAndMIDI();
