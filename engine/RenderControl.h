// The control pass of the render call.
#pragma once

#include "engine/CpuFeatures.h"

class CDRE;
struct TRenderWork;

// Thread roles (both): the render thread inside CalcAudioBuffer (StartVoice
// runs in its ring drain), or a test.

// For every sounding voice below the limit, eight voices at a time, the
// block's envelope step, LFO step, LFO filter settings and gain ramps for n
// frames (1..32). Voices that end are freed. work.control tells which voices
// produce frames in this block, with their pitch factors and gain ramps.
void ControlVoices(CDRE& e, TRenderWork& work, int n, KernelSet set);

// Copies what the control pass reads of voice v's zone and slot records
// (a voice that starts).
void CopyVoiceRecords(const CDRE& e, TRenderWork& work, int v);
