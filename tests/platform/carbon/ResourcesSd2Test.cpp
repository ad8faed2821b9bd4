// Resource forks that another Linux tool reads and writes: a Sound Designer II
// file made by libsndfile (its "._name" holds a bare fork), read through the
// Resource Manager; and the same fork written by us into an AppleDouble
// sidecar, which libsndfile's sndfile-info accepts.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdio.h>

#include <filesystem>

#include "FilesFixture.h"
#include "platform/carbon/Endian.h"
#include "ResourcesSupport.h"

namespace {

constexpr ResType kStr = FourCC("STR ");

// Writes a 16-bit Sound Designer II file of frames silent frames with libsndfile.
bool MakeSoundDesignerFile(const std::string& path, int rate, int channels, int frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_SD2 | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> silence(std::size_t(frames * channels), 0);
    const bool written = sf_writef_short(file, silence.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

std::string PascalText(Handle h) {
    if (!h || GetHandleSize(h) < 1 || GetHandleSize(h) < 1 + UInt8((*h)[0])) return "<bad>";
    return std::string(*h + 1, *h + 1 + UInt8((*h)[0]));
}

// The text sndfile-info prints for a file.
std::string SndfileInfo(const std::string& path) {
    std::string output;
    FILE* pipe = ::popen(("sndfile-info '" + path + "' 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

class SoundDesignerForks : public CarbonFilesFixture {};

TEST_F(SoundDesignerForks, LibsndfileForkReadsThroughTheResourceManager) {
    ASSERT_TRUE(MakeSoundDesignerFile(PathOf("tone.sd2"), 48000, 2, 100));
    ASSERT_TRUE(Exists("._tone.sd2"));
    FSSpec spec = Spec("tone.sd2");
    SInt16 ref = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_GT(ref, 0) << ResError();
    EXPECT_EQ(PascalText(Get1Resource(kStr, 1000)), "2");  // bytes per sample
    EXPECT_EQ(PascalText(Get1Resource(kStr, 1001)), "48000.000000");
    EXPECT_EQ(PascalText(Get1Resource(kStr, 1002)), "2");  // channels
    CloseResFile(ref);
}

TEST_F(SoundDesignerForks, SidecarWrittenByUsIsAcceptedBySndfileInfo) {
    ASSERT_TRUE(MakeSoundDesignerFile(PathOf("source.sd2"), 22050, 1, 64));
    FSSpec source = Spec("source.sd2");
    FSSpec copy = Spec("copy.sd2");
    FSpCreateResFile(&copy, FourCC("Sd2a"), FourCC("Sd2f"), 0);  // the file with its Finder info
    ASSERT_EQ(ResError(), noErr);
    std::filesystem::copy_file(PathOf("source.sd2"), PathOf("copy.sd2"),
                               std::filesystem::copy_options::overwrite_existing);
    SInt16 to = FSpOpenResFile(&copy, fsRdWrPerm);
    ASSERT_GT(to, 0);

    // Copy every resource of the libsndfile fork through our own calls.
    SInt16 from = FSpOpenResFile(&source, fsRdPerm);
    ASSERT_GT(from, 0);
    const SInt16 typeCount = Count1Types();
    for (SInt16 t = 1; t <= typeCount; ++t) {
        ResType type = 0;
        UseResFile(from);
        Get1IndType(&type, t);
        const SInt16 count = Count1Resources(type);
        for (SInt16 i = 1; i <= count; ++i) {
            UseResFile(from);
            Handle h = Get1IndResource(type, i);
            ResID id = 0;
            Str255 name{};
            GetResInfo(h, &id, nullptr, name);
            DetachResource(h);
            UseResFile(to);
            AddResource(h, type, id, name);
            ASSERT_EQ(ResError(), noErr);
            ReleaseResource(h);
        }
    }
    CloseResFile(from);
    CloseResFile(to);

    const std::vector<UInt8> sidecar = ReadBytes("._copy.sd2");
    ASSERT_GE(sidecar.size(), 4u);
    EXPECT_EQ(endian::LoadBE32(sidecar.data()), 0x00051607u);  // an AppleDouble sidecar
    const std::string info = SndfileInfo(PathOf("copy.sd2"));
    EXPECT_NE(info.find("22050"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
}

}  // namespace
