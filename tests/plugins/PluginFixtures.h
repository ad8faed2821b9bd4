// Fixtures for the plug-in tests, made at test time through the model's own
// classes: a sine sample (libsndfile), an instrument playing it over every key,
// a bank of that instrument on channel 1 (pair 1) and channel 2 (pair 3), an
// unreadable instrument file, and settings chunks naming them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/carbon/MacMemory.h"
#include "plugins/common/SettingsChunk.h"
#include "tests/model/ModelTestSupport.h"

namespace plugtest {

using modeltest::SpecFor;

class Fixtures {
public:
    Fixtures() {
        modeltest::SampleSpec sine;
        sine.frames = 44100;
        sine.rootKey = 60;
        EXPECT_TRUE(modeltest::WriteSample(folder / "sine.wav", sine));
        instrument = folder / "Sine.drin";
        bank = folder / "Pairs.drbn";
        broken = folder / "Broken.drin";
        MakeInstrument();
        MakeBank();
        FSSpec spec = SpecFor(broken);
        FSpCreate(&spec, FourCC("Drvu"), FourCC("DRIN"), 0);
        std::ofstream(broken, std::ios::binary) << "not an instrument";
    }

    // A chunk whose records name these files (empty path: no file).
    static std::vector<UInt8> Chunk(const std::vector<std::string>& files, const SettingsChunkTexts& texts,
                                    UInt8 stream = 0) {
        std::vector<DorvuVSTProgram> programs(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!files[i].empty()) programs[i].fileSpec = SpecFor(files[i]);
            programs[i].streamFlag = stream;
        }
        Handle h = WriteSettingsChunk(programs.data(), programs.size(), texts);
        std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
        DisposeHandle(h);
        return bytes;
    }

    modeltest::TempFolder folder;
    std::string instrument, bank, broken;

private:
    void MakeInstrument() {
        std::ofstream(instrument, std::ios::binary).put('\0');
        DRInst inst(nullptr);
        FSSpec spec = SpecFor(instrument);
        ASSERT_TRUE(inst.OpenFile(spec, fsRdWrPerm));
        inst.SetNumRows(1);
        modeltest::SetPlayableRow(inst, 0, folder / "sine.wav", kResNumWAVE, 1, 127, 60);
        inst.DoSave();
    }

    void MakeBank() {
        std::ofstream(bank, std::ios::binary).put('\0');
        DRBank doc(nullptr);
        FSSpec spec = SpecFor(bank);
        ASSERT_TRUE(doc.OpenFile(spec, fsRdWrPerm));
        doc.SetNumRows(2);
        for (int row : {0, 1}) {
            doc.SetInstFile(row, SpecFor(instrument));
            doc.SetMidiChnl(row, row + 1);
            doc.SetOutput(row, row == 0 ? 1 : 3);
            doc.SetLevel(row, 127);
            doc.SetPan(row, 64);
            doc.SetTranspose(row, 0);
        }
        doc.DoSave();
    }
};

// What is written to standard error (a host's console) while it lives.
class StCapturedConsole {
public:
    StCapturedConsole() : mFile(std::tmpfile()) {
        std::fflush(stderr);
        mSaved = ::dup(2);
        if (mFile != nullptr) ::dup2(::fileno(mFile), 2);
    }
    ~StCapturedConsole() {
        std::fflush(stderr);
        ::dup2(mSaved, 2);
        ::close(mSaved);
        if (mFile != nullptr) std::fclose(mFile);
    }
    StCapturedConsole(const StCapturedConsole&) = delete;
    StCapturedConsole& operator=(const StCapturedConsole&) = delete;

    std::string Text() const {
        std::fflush(stderr);
        std::string text;
        if (mFile == nullptr) return text;
        std::rewind(mFile);
        for (int c = std::fgetc(mFile); c != EOF; c = std::fgetc(mFile)) text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* mFile;
    int mSaved = -1;
};

// The places of the fixtures' files that a song loses for a while: the whole
// folder (instrument and sample), and the sample alone.
struct AwayCase {
    const char* what;
    std::string path;
    const char* missing;  // the file a load of the instrument finds missing first
};
inline std::vector<AwayCase> AwayCases(const Fixtures& files) {
    return {{"the folder", files.folder.Path(), "Sine.drin"}, {"the sample", files.folder / "sine.wav", "sine.wav"}};
}

// The line a plug-in writes on its host's console for a load that missed a
// file (nobody could be asked for it).
inline std::string MissingFileLine(const std::string& plugin, const std::string& file) {
    return plugin + ": the file \u201C" + file + "\u201D is missing. Put it back and choose Reload in the " + plugin +
           " window, or choose another instrument or bank there with Select.";
}

// The lines of a console's text.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Moves a file or folder away while it lives, and back.
class StMovedAway {
public:
    explicit StMovedAway(std::string path) : mPath(std::move(path)) { std::filesystem::rename(mPath, mPath + ".away"); }
    ~StMovedAway() { Back(); }
    void Back() {
        if (!mBack) std::filesystem::rename(mPath + ".away", mPath);
        mBack = true;
    }
    StMovedAway(const StMovedAway&) = delete;
    StMovedAway& operator=(const StMovedAway&) = delete;

private:
    std::string mPath;
    bool mBack = false;
};

// The name of a settings record's file.
inline std::string FileNameOf(const DorvuVSTProgram& program) {
    return std::string(reinterpret_cast<const char*>(program.fileSpec.name + 1), program.fileSpec.name[0]);
}

// Frames of a channel that are not silent.
inline int FirstSound(const std::vector<float>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f) return static_cast<int>(i);
    return -1;
}

inline double Energy(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return sum;
}

}  // namespace plugtest
