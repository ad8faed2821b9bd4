// What a reader sees of an instrument, for the tests that save one version
// over another and check which one the next open gives: per row its sample
// file's name, keys and level. Rows of two versions made by Version with
// other samples and levels never look alike.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/DRInst.h"
#include "tests/model/ModelTestSupport.h"

namespace instprints {

struct RowPrint {
    std::string file;
    int lo, hi, level;
    bool operator==(const RowPrint&) const = default;
};
using Print = std::vector<RowPrint>;

inline void PrintTo(const RowPrint& row, std::ostream* out) {
    *out << "{" << row.file << " keys " << row.lo << "-" << row.hi << " level " << row.level << "}";
}

inline Print Version(const std::string& sample, int rows, int levelBase) {
    Print print;
    for (int r = 0; r < rows; ++r) print.push_back({sample, r % 128, r % 128, levelBase + r});
    return print;
}

// The sample files of the old and the new version, "old.wav" and "new.wav"
// in folder; no search for a moved file is remembered from another test.
inline bool WriteTheSamples(const std::string& folder) {
    DRDoc::fLastFile = FSSpec{};
    modeltest::SampleSpec sample;
    sample.frames = 64;
    return modeltest::WriteSample(folder + "/old.wav", sample) && modeltest::WriteSample(folder + "/new.wav", sample);
}

// Sets the instrument's rows to print, each playing its sample in folder.
inline void Fill(DRInst& inst, const Print& print, const std::string& folder) {
    inst.SetNumRows(static_cast<int>(print.size()));
    for (std::size_t r = 0; r < print.size(); ++r) {
        const RowPrint& row = print[r];
        modeltest::SetPlayableRow(inst, static_cast<int>(r), folder + "/" + row.file, kResNumWAVE, row.lo, row.hi, 60,
                                  64, row.level);
    }
}

// What an instrument in memory shows.
inline Print PrintOf(const DRInst& inst) {
    Print print;
    for (int r = 0; r < inst.GetNumRows(); ++r)
        print.push_back({modeltest::TextOf(inst.GetSndFile(r).name), inst.GetLoNote(r), inst.GetHiNote(r),
                         inst.GetLevel(r)});
    return print;
}

// The instrument at path as the next open reads it; empty when it does not
// open, or when its type no longer says it is an instrument (the application
// and the tools go by the type).
inline std::optional<Print> Read(const std::string& path) {
    DRInst inst(nullptr);
    FSSpec spec = modeltest::SpecFor(path);
    FInfo info{};
    if (FSpGetFInfo(&spec, &info) != noErr || info.fdType != FourCC("DRIN")) return std::nullopt;
    if (!inst.OpenFile(spec, fsRdWrPerm)) return std::nullopt;
    return PrintOf(inst);
}

// Scratch folders in memory where there is one: the cuts are a process's
// crashes, not the machine's, so the disk's flushes would only cost time here.
inline std::string MemoryRoot() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
}

}  // namespace instprints
