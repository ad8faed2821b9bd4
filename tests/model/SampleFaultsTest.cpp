// Sample files whose headers describe what no voice can play: no or too many
// channels, no usable sample rate, more sample data than a memory block holds.
// Each is refused before its data are read, in one alert that names the file
// and says what is wrong, and the instrument's load fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "ModelTestSupport.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"
#include "platform/carbon/Endian.h"

using namespace modeltest;

namespace {

// The offset of a chunk's contents in a RIFF or IFF file, or 0.
std::size_t ChunkData(const std::vector<UInt8>& file, const char* id) {
    const auto at = std::search(file.begin() + 12, file.end(), id, id + 4);
    return at == file.end() ? 0 : std::size_t(at - file.begin()) + 8;
}

// An 80-bit extended number: sign and exponent, then the 64-bit mantissa.
void PutExtended(UInt8* p, UInt16 signExponent, UInt64 mantissa) {
    endian::StoreBE16(p, signExponent);
    endian::StoreBE32(p + 2, UInt32(mantissa >> 32));
    endian::StoreBE32(p + 6, UInt32(mantissa));
}

// An 8-bit mono AIFF whose sample data (the last chunk) grow to 2^31 bytes:
// the header says so, and the file holds them (a sparse file: nothing is
// written to disk).
void GrowAIFFTo2GBFrames(std::vector<UInt8>& file, std::size_t comm) {
    constexpr UInt64 kFrames = 0x80000000u;
    const std::size_t ssnd = ChunkData(file, "SSND");
    ASSERT_NE(ssnd, 0u);
    ASSERT_EQ(ssnd - 8 + 8 + endian::LoadBE32(&file[ssnd - 4]), file.size()) << "SSND is not the last chunk";
    const UInt32 offset = endian::LoadBE32(&file[ssnd]);  // SSND: offset and block size, then the data
    const UInt64 ssndSize = 8 + offset + kFrames;
    endian::StoreBE32(&file[comm + 2], UInt32(kFrames));
    endian::StoreBE32(&file[ssnd - 4], UInt32(ssndSize));
    endian::StoreBE32(&file[4], UInt32(ssnd - 8 + ssndSize));
    file.resize(ssnd + 8 + offset);  // the rest is grown by truncate below
}

struct Fault {
    const char* what;
    bool aiff;                                      // else WAVE
    std::function<void(std::vector<UInt8>&, std::size_t)> damage;  // the header, at its format chunk
    const char* reason;
};

TEST(SampleFaults, AHeaderNoVoiceCanPlayIsRefusedInOneAlertThatSaysWhy) {
    const Fault faults[] = {
        {"a WAVE of rate 0", false, [](auto& f, std::size_t fmt) { endian::StoreLE32(&f[fmt + 4], 0); },
         "no usable sample rate"},
        {"a WAVE of no channels", false, [](auto& f, std::size_t fmt) { endian::StoreLE16(&f[fmt + 2], 0); },
         "has no channels"},
        {"an AIFF of rate 0", true, [](auto& f, std::size_t comm) { PutExtended(&f[comm + 8], 0, 0); },
         "no usable sample rate"},
        {"an AIFF of rate NaN", true,
         [](auto& f, std::size_t comm) { PutExtended(&f[comm + 8], 0x7FFF, 0xC000000000000000ull); },
         "no usable sample rate"},
        {"an AIFF of infinite rate", true,
         [](auto& f, std::size_t comm) { PutExtended(&f[comm + 8], 0x7FFF, 0x8000000000000000ull); },
         "no usable sample rate"},
        {"an AIFF of 32767 channels", true, [](auto& f, std::size_t comm) { endian::StoreBE16(&f[comm], 32767); },
         "more channels than Dorvu can play"},
        {"an 8-bit AIFF of 2^31 frames", true, GrowAIFFTo2GBFrames, "too large for Dorvu to hold in memory"},
    };
    TempFolder folder;
    PP::HeadlessHost host;
    std::unique_ptr<CDRE> engine = NewEngine(44100);
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        SampleSpec sample;
        sample.format = fault.aiff ? (SF_FORMAT_AIFF | SF_FORMAT_PCM_S8) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const std::string path = folder / (fault.aiff ? "fault.aif" : "fault.wav");
        ASSERT_TRUE(WriteSample(path, sample));
        std::vector<UInt8> bytes = ReadFileBytes(path);
        const std::size_t format = ChunkData(bytes, fault.aiff ? "COMM" : "fmt ");
        ASSERT_NE(format, 0u);
        fault.damage(bytes, format);
        WriteFileBytes(path, bytes);
        const UInt64 declared = UInt64(endian::LoadBE32(&bytes[4])) + 8;  // FORM or RIFF, whole
        if (fault.aiff && declared > bytes.size()) std::filesystem::resize_file(path, declared);

        DRDoc::fLastFile = FSSpec{};
        DRInst inst(engine.get());
        inst.SetNumRows(1);
        SetPlayableRow(inst, 0, path, fault.aiff ? kResNumAIFF : kResNumWAVE, 1, 127, 60);
        host.ClearRecords();
        EXPECT_FALSE(inst.LoadInst(0, 1, true, 0, false, false));
        ASSERT_EQ(host.Alerts().size(), 1u);
        const std::string& message = host.Alerts()[0].message;
        EXPECT_NE(message.find(fault.reason), std::string::npos) << message;
        EXPECT_NE(message.find(fault.aiff ? "fault.aif" : "fault.wav"), std::string::npos) << message;
        engine->Unload();
    }
}

// A file its reader cannot read: the reader's own words reach the user, once,
// in the one alert that also names the row's file.
TEST(SampleFaults, TheReadersWordsForADamagedFileAreShownOnceWithTheFilesName) {
    struct Damage {
        const char* what;
        std::function<void(std::vector<UInt8>&)> damage;
        const char* words;
    };
    const Damage damages[] = {
        {"a RIFF size one byte past the end", [](auto& f) { endian::StoreLE32(&f[4], UInt32(f.size() - 8 + 1)); },
         "This file is incomplete."},
        {"no RIFF header", [](auto& f) { std::copy_n("JUNK", 4, f.begin()); }, "This is not the correct type of file."},
    };
    TempFolder folder;
    PP::HeadlessHost host;
    std::unique_ptr<CDRE> engine = NewEngine(44100);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const std::string path = folder / "damaged.wav";
        ASSERT_TRUE(WriteSample(path, SampleSpec{}));
        std::vector<UInt8> bytes = ReadFileBytes(path);
        damage.damage(bytes);
        WriteFileBytes(path, bytes);

        DRDoc::fLastFile = FSSpec{};
        DRInst inst(engine.get());
        inst.SetNumRows(1);
        SetPlayableRow(inst, 0, path, kResNumWAVE, 1, 127, 60);
        host.ClearRecords();
        EXPECT_FALSE(inst.LoadInst(0, 1, true, 0, false, false));
        ASSERT_EQ(host.Alerts().size(), 1u);
        const std::string& message = host.Alerts()[0].message;
        const std::size_t words = message.find(damage.words);
        ASSERT_NE(words, std::string::npos) << message;
        EXPECT_EQ(message.find(damage.words, words + 1), std::string::npos) << message;
        EXPECT_NE(message.find("Error in file damaged.wav"), std::string::npos) << message;
        engine->Unload();
    }
}

}  // namespace
