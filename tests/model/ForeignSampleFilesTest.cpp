// Sample files as other programs write them, loaded into an instrument row:
// AIFC 'sowt' (little-endian samples) of every width, and WAVE files with
// bytes after their RIFF chunk. The engine must hold each frame as libsndfile
// decodes the same file, and a long one must stream as it plays resident.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "ModelTestSupport.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"

using namespace modeltest;

namespace {

constexpr int kRate = 44100;

// Every sample of a file as libsndfile decodes it, left-aligned in 32 bits.
std::vector<int> DecodedBySndfile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<int> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_int(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// What the engine holds for row 0's sample, each sample left-aligned in 32 bits.
std::vector<int> HeldByEngine(CDRE& engine) {
    const ZoneSampleInfo& z = engine.Zone(0, 0).sample;
    const UInt8* data = reinterpret_cast<const UInt8*>(z.data) + 4;
    const std::size_t count = std::size_t(z.frames) * std::size_t(z.channels);
    std::vector<int> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        UInt32 value = 0;
        for (int b = 0; b < z.bytesPerSample; ++b) value |= UInt32(data[i * z.bytesPerSample + b]) << (8 * b);
        samples[i] = static_cast<int>(value << (32 - 8 * z.bytesPerSample));
    }
    return samples;
}

void ReplaceBytes(const std::string& path, const std::string& from, const std::string& to) {
    std::vector<UInt8> bytes = ReadFileBytes(path);
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end()) << from;
    std::copy(to.begin(), to.end(), at);
    WriteFileBytes(path, bytes);
}

void AppendBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), std::streamsize(bytes.size()));
}

struct ForeignFile {
    const char* name;
    int format;  // as libsndfile writes it first
    std::function<void(const std::string&)> finish;  // what the other program does differently
};

// libsndfile names little-endian 24- and 32-bit AIFC data '42n1' and '23ni';
// other programs write the same bytes as 'sowt'.
const ForeignFile kForeignFiles[] = {
    {"AIFC sowt 16-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, [](const std::string&) {}},
    {"AIFC sowt 24-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE,
     [](const std::string& path) { ReplaceBytes(path, "42n1", "sowt"); }},
    {"AIFC sowt 32-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE,
     [](const std::string& path) { ReplaceBytes(path, "23ni", "sowt"); }},
    {"WAVE with a tag after its RIFF chunk", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     [](const std::string& path) { AppendBytes(path, "ID3\x03" + std::string(124, '\x11')); }},
    {"WAVE with one byte after its RIFF chunk", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
     [](const std::string& path) { AppendBytes(path, std::string(1, '\0')); }},
};

class ForeignSampleFiles : public ::testing::Test {
protected:
    void SetUp() override { DRDoc::fLastFile = FSSpec{}; }

    // Row 0 plays the file; false when the load failed.
    bool Load(const std::string& path, bool stream) {
        engine->Unload();
        inst = std::make_unique<DRInst>(engine.get());
        inst->SetNumRows(1);
        const bool aiff = path.ends_with(".aif");
        SetPlayableRow(*inst, 0, path, aiff ? kResNumAIFF : kResNumWAVE, 1, 127, 60);
        return inst->LoadInst(0, 1, true, 0, false, stream);
    }

    // A note played for frames frames; streams are served between blocks.
    Rendered Play(int frames) {
        engine->ready = 1;
        SendMidi(*engine, 0x90, 67, 100);
        return RenderFrames(*engine, frames,
                            [this] { ASSERT_TRUE(engine->WaitForStreams(std::chrono::seconds(10))); });
    }

    std::string LastAlert() const { return host.Alerts().empty() ? "" : host.Alerts().back().message; }

    // The file as the other program leaves it, of the sample s in f's format.
    std::string Write(const ForeignFile& f, const std::string& stem, SampleSpec s) {
        const bool aiff = (f.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
        const std::string path = folder / (stem + (aiff ? ".aif" : ".wav"));
        s.format = f.format;
        if (!WriteSample(path, s)) return {};
        f.finish(path);
        return path;
    }

    TempFolder folder;
    PP::HeadlessHost host;
    std::unique_ptr<CDRE> engine = NewMeasuringEngine(kRate);
    std::unique_ptr<DRInst> inst;
};

// Each file loads frame for frame as libsndfile reads it; a long one streams
// as it plays resident.
TEST_F(ForeignSampleFiles, LoadAsLibsndfileReadsThemAndStreamAsTheyPlayResident) {
    for (const ForeignFile& f : kForeignFiles) {
        SCOPED_TRACE(f.name);
        SampleSpec shortOne;
        shortOne.channels = 2;
        shortOne.frames = 3001;
        SampleSpec longOne;
        longOne.frames = 150000;
        longOne.hertz = 220.5;
        const std::string path = Write(f, "short", shortOne), longPath = Write(f, "long", longOne);
        ASSERT_FALSE(path.empty() || longPath.empty());

        const std::vector<int> expected = DecodedBySndfile(path);
        ASSERT_EQ(expected.size(), 2u * 3001u);
        host.ClearRecords();
        ASSERT_TRUE(Load(path, false)) << LastAlert();
        EXPECT_TRUE(host.Alerts().empty()) << LastAlert();
        EXPECT_EQ(engine->Zone(0, 0).sample.frames, 3001u);
        EXPECT_EQ(HeldByEngine(*engine), expected);

        ASSERT_TRUE(Load(longPath, false)) << LastAlert();
        const Rendered resident = Play(120000);
        ASSERT_TRUE(Load(longPath, true)) << LastAlert();
        EXPECT_EQ(engine->Zone(0, 0).totalFrames, 150000u);
        const Rendered streamed = Play(120000);
        EXPECT_GT(Rms(resident.left[0], 100000, 110000), 0.0);  // sounding past the resident part
        EXPECT_EQ(streamed.left[0], resident.left[0]);
        EXPECT_EQ(streamed.right[0], resident.right[0]);
    }
}

}  // namespace
