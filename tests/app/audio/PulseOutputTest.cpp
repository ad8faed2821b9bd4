// Playing through the output chain on the PulseAudio interface, into a
// private PulseAudio server with a null sink, heard from the sink's monitor.
#include <algorithm>

#include "AudioTestSupport.h"
#include "tests/platform/coreaudio/PulseTestServer.h"

namespace audiotest {
namespace {

class PulseOutputTest : public AppAudioTest {};

// The level of [onset + from, onset + to) of a channel after the note's onset
// (the first sample above `threshold`): the median of the RMS of its stretches
// of ten periods. A sound server starved by a busy machine drops a few
// periods of the stream; the median is the level of the periods it played.
template <class T>
double LevelAfterOnset(const std::vector<T>& v, double threshold, std::size_t from, std::size_t to) {
    constexpr std::size_t kStretch = 500;  // ten periods of the 882 Hz note
    std::size_t onset = 0;
    while (onset < v.size() && std::abs(double(v[onset])) <= threshold) ++onset;
    std::vector<double> levels;
    for (std::size_t at = onset + from; at + kStretch <= onset + to && at + kStretch <= v.size(); at += kStretch)
        levels.push_back(Rms(v, at, at + kStretch));
    if (levels.empty()) return 0.0;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

TEST_F(PulseOutputTest, AnInstrumentPlaysAtItsPitchAndLevelThroughThePulseAudioServer) {
    PulseTestServer server;
    ASSERT_TRUE(server.Running()) << server.FailureReport();
    // The server's sink as the PulseAudio interface lists it ("pulse:Null Output").
    std::string sink;
    for (const AudioDeviceInfo& d : AudioDevices::List())
        if (d.uid.rfind("pulse:", 0) == 0 && d.outputChannels > 0) sink = d.uid;
    ASSERT_FALSE(sink.empty()) << "the PulseAudio interface lists no sink";
    Prefs().outputDeviceUID = CFStringCreateWithCString(nullptr, sink.c_str(), kCFStringEncodingUTF8);
    ASSERT_TRUE(PrepareToPlay(Context()));
    PlayInst(Context(), Instrument(), 1);
    ASSERT_TRUE(host.Alerts().empty()) << host.Alerts()[0].message;
    ASSERT_EQ(Engine().ready.load(), 1);
    ASSERT_NE(Context().outputUnit, nullptr);
    EXPECT_EQ(Context().outputUnit->Unit().DeviceChannels(), 2u);  // the sink's stereo pair takes pair 1

    PulseSinkCapture capture;
    ASSERT_TRUE(capture.WaitUntilFlowing());
    constexpr std::size_t kFrames = 8192;
    Send(0x90, 72, 127);  // an octave above the root: 882 Hz, a period of 50 frames
    std::vector<int> heard;
    ASSERT_TRUE(capture.CaptureAfterSound(kFrames, 64, heard));
    EXPECT_NEAR(Period(heard, 512, kFrames), 50.0, 0.5);

    // The level the engine renders for the note, driven directly in blocks;
    // the sink holds the top 16 bits of each 32-bit sample.
    std::unique_ptr<CDRE> reference(new CDRE(nullptr));
    LoadReference(*reference);
    Send(0x80, 72, 0);
    DorvuMIDIPacket on{0x90, 72, 127, 0, 0};
    reference->ProcessPacket(&on);
    std::vector<double> rendered;
    SInt32 block[kOutputPairs][2][kBlockFrames];
    while (rendered.size() < kFrames + 2048) {
        reference->CalcAudioBuffer(block, kBlockFrames);
        for (SInt32 sample : block[0][0]) rendered.push_back(sample / 65536.0);
    }
    const double want = LevelAfterOnset(rendered, 64, 1024, kFrames - 1024);
    const double got = LevelAfterOnset(heard, 64, 1024, kFrames - 1024);
    ASSERT_GT(want, 1000.0);
    EXPECT_NEAR(20 * std::log10(got / want), 0.0, 0.5) << "heard RMS " << got << ", rendered " << want;
    StopSoundOutput(Context());
}

}  // namespace
}  // namespace audiotest

// The PulseAudio client library and RtAudio's PulseAudio interface keep a few
// blocks of each stream and device look-up to the end (not ours to free).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\nleak:RtApiPulse::probeDeviceOpen\n";
}
