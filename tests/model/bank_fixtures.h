// Instruments for the bank tests, made through the instrument document: one
// row that plays a sine sample over every key and velocity at root key 60.
#pragma once

#include <fstream>
#include <string>

#include "ModelTestSupport.h"
#include "model/DRInst.h"

namespace banktest {

inline bool MakeInstrument(const modeltest::TempFolder& folder, const std::string& name, double hertz,
                           int frames = 44100) {
    modeltest::SampleSpec sample;
    sample.frames = frames;
    sample.hertz = hertz;
    if (!modeltest::WriteSample(folder / (name + ".wav"), sample)) return false;
    std::ofstream(folder / name, std::ios::binary).put('\0');
    DRInst inst(nullptr);
    FSSpec spec = modeltest::SpecFor(folder / name);
    if (!inst.OpenFile(spec, fsRdWrPerm)) return false;
    inst.SetNumRows(1);
    inst.SetSndFile(0, modeltest::SpecFor(folder / (name + ".wav")));
    inst.SetResNum(0, kResNumWAVE);
    inst.SetLoNote(0, 1);
    inst.SetHiNote(0, 127);
    inst.SetPitch(0, 60);
    inst.SetPan(0, 64);
    inst.SetLevel(0, 127);
    inst.SetMinVel(0, 1);
    inst.SetMaxVel(0, 127);
    inst.SetGroup(0, 0);
    inst.DoSave();
    return true;
}

}  // namespace banktest
