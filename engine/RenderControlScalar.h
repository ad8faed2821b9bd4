// The control pass one voice at a time (the baseline kernel set's form).
#pragma once

class CDRE;
struct TRenderWork;

// Thread roles (both): the render thread inside CalcAudioBuffer, or a test.

// What ControlVoices does, voice by voice on the tables themselves.
void ControlVoicesOneByOne(CDRE& e, TRenderWork& work, int n);

// Copies the length and increment of the envelope stage voice v is in, which
// the eight-lane form reads (RenderControl.cpp).
void CopyStageRecords(const CDRE& e, TRenderWork& work, int v);
