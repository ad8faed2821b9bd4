// The instrument of the offline renderer and the benchmarks: one row playing
// a sample over every key and velocity, centred, at full level.
#pragma once

#include "model/DRInst.h"

inline void SetWholeKeyboardRow(DRInst& inst, const FSSpec& sample, SInt16 kind, int root) {
    inst.SetNumRows(1);
    inst.SetSndFile(0, sample);
    inst.SetResNum(0, kind);
    inst.SetLoNote(0, 1);
    inst.SetHiNote(0, 127);
    inst.SetPitch(0, static_cast<SInt8>(root));
    inst.SetPan(0, 64);
    inst.SetLevel(0, 127);
    inst.SetMinVel(0, 1);
    inst.SetMaxVel(0, 127);
    inst.SetGroup(0, 0);
}
