// Fixtures for the model tests: a scratch folder, sample files made at test
// time with libsndfile, specs for paths, whole files as bytes, and instrument
// rows set as the table window sets them.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "model/DRInst.h"
#include "platform/carbon/Files.h"
#include "platform/host/headless/HeadlessHost.h"

namespace modeltest {

// A new folder in root (which must exist); empty when none could be made.
inline std::string MakeTempFolder(const std::string& root = "/tmp") {
    std::string pattern = root + "/dorvu-model-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    return made ? made : "";
}

class TempFolder {
public:
    explicit TempFolder(const std::string& root = "/tmp") : mPath(MakeTempFolder(root)) {}
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

inline FSSpec SpecFor(const std::string& path) {
    FSSpec spec;
    FSSpecFromPath(path, &spec);
    return spec;
}

struct SampleSpec {
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int rate = 44100;
    int channels = 1;
    int frames = 4410;
    double hertz = 441.0;     // a sine of this frequency
    double amplitude = 0.5;
    int rootKey = -1;         // written as the file's root key when >= 0
    int loopStart = -1;       // a forward loop when >= 0
    int loopEnd = -1;
};

// Writes a sine sample file; channel c carries the sine scaled by 1/(c+1).
inline bool WriteSample(const std::string& path, const SampleSpec& s) {
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = s.channels;
    info.format = s.format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    if (s.rootKey >= 0 || s.loopStart >= 0) {
        SF_INSTRUMENT inst{};
        inst.basenote = static_cast<char>(s.rootKey >= 0 ? s.rootKey : 60);
        inst.velocity_lo = 1;
        inst.velocity_hi = 127;
        inst.key_lo = 0;
        inst.key_hi = 127;
        if (s.loopStart >= 0) {
            inst.loop_count = 1;
            inst.loops[0].mode = SF_LOOP_FORWARD;
            inst.loops[0].start = static_cast<unsigned>(s.loopStart);
            inst.loops[0].end = static_cast<unsigned>(s.loopEnd);
            inst.loops[0].count = 0;
        }
        sf_command(f, SFC_SET_INSTRUMENT, &inst, sizeof inst);
    }
    std::vector<double> frames(static_cast<size_t>(s.frames * s.channels));
    for (int i = 0; i < s.frames; ++i) {
        const double v = s.amplitude * std::sin(2 * M_PI * s.hertz * i / s.rate);
        for (int c = 0; c < s.channels; ++c) frames[static_cast<size_t>(i * s.channels + c)] = v / (c + 1);
    }
    sf_writef_double(f, frames.data(), s.frames);
    sf_close(f);
    return true;
}

// An instrument file with no rows and no resource fork, opened read/write:
// what the setters then change, DoSave writes.
inline std::unique_ptr<DRInst> NewInstrumentFile(const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).put('\0');
    auto inst = std::make_unique<DRInst>(nullptr);
    FSSpec spec = SpecFor(path);
    if (!inst->OpenFile(spec, fsRdWrPerm)) return nullptr;
    return inst;
}

// A row that plays file (of sample kind) over keys lo..hi and every velocity,
// set through the setters as the table window sets it.
inline void SetPlayableRow(DRInst& inst, int row, const std::string& file, SInt16 kind, int lo, int hi,
                           int pitch, int pan = 64, int level = 127) {
    inst.SetSndFile(row, SpecFor(file));
    inst.SetResNum(row, kind);
    inst.SetLoNote(row, static_cast<SInt16>(lo));
    inst.SetHiNote(row, static_cast<SInt16>(hi));
    inst.SetPitch(row, static_cast<SInt8>(pitch));
    inst.SetPan(row, static_cast<SInt8>(pan));
    inst.SetLevel(row, static_cast<SInt8>(level));
    inst.SetMinVel(row, 1);
    inst.SetMaxVel(row, 127);
    inst.SetGroup(row, 0);
}

// The whole contents of a file; empty when it cannot be read.
inline std::vector<UInt8> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::vector<UInt8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sets a Pascal string (or an FSSpec's name) to text, which fits.
inline void SetPascalText(unsigned char* out, const char* text) {
    out[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

// The text of a Pascal string.
inline std::string TextOf(ConstStr255Param text) {
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Saves a new instrument file at path with rows rows that fill() sets; true
// when it opened and (in the application, where documents keep that state)
// the save left the instrument unmodified.
inline bool SaveInstrumentFile(const std::string& path, int rows, const std::function<void(DRInst&)>& fill) {
    auto inst = NewInstrumentFile(path);
    if (inst == nullptr) return false;
    inst->SetNumRows(rows);
    fill(*inst);
    inst->DoSave();
#if DORVU_APP
    return !inst->IsModified();
#else
    return true;
#endif
}

// True when an alert shown through the host contains text.
inline bool SawAlert(const PP::HeadlessHost& host, const std::string& text) {
    for (const auto& alert : host.Alerts()) {
        if (alert.message.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace modeltest
