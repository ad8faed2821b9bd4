// Fixtures for the bank tests: instruments made through the instrument
// document (one row that plays a sine sample over every key and velocity at
// root key 60), bank rows set as the bank window sets them, and bank files
// saved through the bank document.
#pragma once

#include <fstream>
#include <functional>
#include <string>

#include "ModelTestSupport.h"
#include "model/DRBank.h"
#include "model/DRInst.h"

namespace banktest {

inline bool MakeInstrument(const modeltest::TempFolder& folder, const std::string& name, double hertz,
                           int frames = 44100) {
    modeltest::SampleSpec sample;
    sample.frames = frames;
    sample.hertz = hertz;
    if (!modeltest::WriteSample(folder / (name + ".wav"), sample)) return false;
    return modeltest::SaveInstrumentFile(folder / name, 1, [&](DRInst& inst) {
        modeltest::SetPlayableRow(inst, 0, folder / (name + ".wav"), kResNumWAVE, 1, 127, 60);
    });
}

// What one bank row plays with (every value valid by default).
struct RowValues {
    int channel = 1;
    int output = 1;
    int level = 127;
    int pan = 64;
    int transpose = 0;
    int patch = 1;
    int bank = 1;
};

// A row playing instrument, set through every setter.
inline void SetBankRow(DRBank& bank, int row, const FSSpec& instrument, const RowValues& values) {
    bank.SetInstFile(row, instrument);
    bank.SetMidiChnl(row, values.channel);
    bank.SetOutput(row, values.output);
    bank.SetLevel(row, values.level);
    bank.SetPan(row, values.pan);
    bank.SetTranspose(row, values.transpose);
    bank.SetPatch(row, static_cast<unsigned char>(values.patch));
    bank.SetBank(row, static_cast<unsigned char>(values.bank));
}

// Saves a new bank file at path with rows rows that fill() sets; true when it
// opened and (in the application, where documents keep that state) the save
// left the bank unmodified.
inline bool SaveBankFile(const std::string& path, int rows, const std::function<void(DRBank&)>& fill) {
    std::ofstream(path, std::ios::binary).write("\0\1" "2", 3);  // an empty bank
    FSSpec spec = modeltest::SpecFor(path);
    DRBank bank(nullptr);
    if (!bank.OpenFile(spec, fsRdWrPerm)) return false;
    bank.SetNumRows(rows);
    fill(bank);
    bank.DoSave();
#if DORVU_APP
    return !bank.IsModified();
#else
    return true;
#endif
}

}  // namespace banktest
