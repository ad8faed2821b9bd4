// Recording the output into a Sound Designer II file: the file and its
// resources, the samples as rendered, the pairs recorded, MIDI Start and
// Stop, and the failures.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "AudioTestSupport.h"
#include "tests/platform/carbon/IOWorkerHold.h"
#include "tests/platform/coreaudio/JackTestServer.h"
#include "tests/support/RealTimeWatch.h"

namespace audiotest {
namespace {

constexpr UInt32 kCallFrames = 100;  // not a whole number of blocks: each call ends inside one

struct Recorded {
    SF_INFO info{};
    std::vector<int> samples;  // interleaved, 24-bit values in the top bits
};

Recorded ReadRecording(const std::string& path) {
    Recorded r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (f == nullptr) return r;
    r.samples.resize(std::size_t(r.info.frames) * r.info.channels);
    sf_readf_int(f, r.samples.data(), r.info.frames);
    sf_close(f);
    return r;
}

std::uintmax_t DataForkSize(const std::string& path) {
    std::error_code ec;
    return std::filesystem::file_size(path, ec);
}

class RecordingTest : public AppAudioTest {
protected:
    void SetUp() override {
        AppAudioTest::SetUp();
        Prefs().saveOutput = 1;
        Prefs().midiWait = 0;
        Prefs().output = 1;
        mFile = Path("take.sd2");
    }

    // The play command's recording part, the load, the start's buffers and a
    // new output object, as a play makes them.
    void ArmAndLoad() {
        host.ScriptSaveAs(SpecFor(mFile));
        ASSERT_TRUE(PrepareToPlay(Context()));
        LoadInstrument();
        mOutput = std::make_unique<CDR_AUHAL>(Context());
        ASSERT_TRUE(PrepareRecordingBuffers(Context(), Engine().recordArmed != 0));
    }

    // One callback into eight one-channel buffers; returns them.
    std::vector<std::vector<SInt32>> RenderCall(UInt32 frames = kCallFrames) {
        std::vector<std::vector<SInt32>> channels(8, std::vector<SInt32>(frames));
        AudioBufferListOf<8> list;
        list.mNumberBuffers = 8;
        for (int c = 0; c < 8; ++c) list.mBuffers[c] = AudioBuffer{1, frames * 4, channels[c].data()};
        CDR_AUHAL::Render(static_cast<CAUHAL*>(mOutput.get()), nullptr, nullptr, 0, frames, list.List());
        return channels;
    }

    std::string mFile;
    std::unique_ptr<CDR_AUHAL> mOutput;
};

TEST_F(RecordingTest, RecordsTheRenderedPairsAs24BitSamplesInWholeBuffers) {
    struct Case {
        UInt8 output;
        int playedPair;
        int channels;
        std::vector<int> recordedPairs;
    };
    const Case cases[] = {{1, 0, 2, {0}}, {3, 2, 2, {2}}, {4, 3, 2, {3}}, {0, 1, 8, {0, 1, 2, 3}}, {9, 0, 2, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("output " + std::to_string(c.output));
        Prefs().output = c.output;
        ArmAndLoad();
        Engine().slotOutput[0] = static_cast<UInt8>(c.playedPair);
        Send(0x90, 72, 127);
        std::vector<std::vector<SInt32>> played(8);
        for (int call = 0; call < 10; ++call) {
            const auto channels = RenderCall();
            for (int ch = 0; ch < 8; ++ch) played[ch].insert(played[ch].end(), channels[ch].begin(), channels[ch].end());
        }
        StopSoundOutput(Context());
        EXPECT_EQ(Context().recordRefNum, 0);
        EXPECT_EQ(DataForkSize(mFile), std::uintmax_t(kRecordBufferBytes));

        const Recorded r = ReadRecording(mFile);
        ASSERT_EQ(r.info.channels, c.channels);
        EXPECT_EQ(r.info.samplerate, kRate);
        EXPECT_EQ(r.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_SD2);
        EXPECT_EQ(r.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
        ASSERT_EQ(r.info.frames, kRecordBufferBytes / (3 * c.channels));
        bool heard = false;
        for (std::size_t f = 0; f < played[0].size(); ++f) {
            for (std::size_t i = 0; i < c.recordedPairs.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    const SInt32 want = played[c.recordedPairs[i] * 2 + side][f] & SInt32(0xFFFFFF00);
                    ASSERT_EQ(r.samples[f * c.channels + i * 2 + side], want) << "frame " << f;
                    heard |= want != 0;
                }
            }
        }
        EXPECT_TRUE(heard);
        for (std::size_t i = played[0].size() * c.channels; i < r.samples.size(); ++i) ASSERT_EQ(r.samples[i], 0);
        std::remove(mFile.c_str());
    }
}

// A device may call for more frames than the preference's buffer size (a JACK
// server whose period grew): the call is recorded whole, in pieces.
TEST_F(RecordingTest, ACallLongerThanTheBufferSizeIsRecordedWhole) {
    Prefs().bufferSize = 64;
    ArmAndLoad();
    Send(0x90, 72, 127);
    std::vector<SInt32> played;
    for (int call = 0; call < 3; ++call) {
        const auto channels = RenderCall(1000);
        played.insert(played.end(), channels[0].begin(), channels[0].end());
    }
    StopSoundOutput(Context());
    const Recorded r = ReadRecording(mFile);
    ASSERT_EQ(r.info.channels, 2);
    ASSERT_GT(r.samples.size(), played.size() * 2);
    for (std::size_t f = 0; f < played.size(); ++f) ASSERT_EQ(r.samples[f * 2], played[f] & SInt32(0xFFFFFF00)) << f;
    EXPECT_GT(Rms(played, 2000, 3000), 0.0);
}

// While the disk still writes the first buffer, the second fills up: going
// back to the first would overwrite bytes on their way to the disk. The
// recording stops there instead (the write error, the engine not ready), and
// the file holds both buffers as they were rendered.
TEST_F(RecordingTest, ABufferIsNotFilledAgainWhileItsWriteIsPending) {
    ArmAndLoad();
    Send(0x90, 72, 127);
    const std::size_t bufferFrames = kRecordBufferBytes / 6;
    std::vector<SInt32> played;
    {
        StIOWorkerHold slowDisk;
        ASSERT_TRUE(slowDisk.Held());
        while (played.size() < 2 * bufferFrames + 2000 && Engine().recordWriteError.load() == 0) {
            const auto channels = RenderCall(1000);
            played.insert(played.end(), channels[0].begin(), channels[0].end());
        }
        EXPECT_EQ(Engine().recordWriteError.load(), 1);
        EXPECT_EQ(Engine().ready.load(), 0);
    }
    StopSoundOutput(Context());
    const Recorded r = ReadRecording(mFile);
    ASSERT_EQ(r.info.channels, 2);
    ASSERT_EQ(std::size_t(r.info.frames), 2 * bufferFrames);
    for (std::size_t f = 0; f < 2 * bufferFrames; ++f)
        ASSERT_EQ(r.samples[f * 2], played[f] & SInt32(0xFFFFFF00)) << "frame " << f;
}

// The buffers are freed only once the disk has written what it was given.
TEST_F(RecordingTest, BuffersAreFreedOnlyAfterTheirWrites) {
    ArmAndLoad();
    StIOWorkerHold slowDisk;
    ASSERT_TRUE(slowDisk.Held());
    const std::vector<UInt8> bytes(std::size_t(kRecordBufferBytes) + 6, 0x5A);
    ASSERT_TRUE(WriteOutputData(Context(), bytes.data(), bytes.size()));  // the first buffer's write, held
    std::atomic<bool> freeing{false};
    std::thread disk([&] {
        while (!freeing.load()) std::this_thread::yield();
        slowDisk.Release();
    });
    freeing = true;
    FreeRecordingBuffers();
    EXPECT_EQ(DataForkSize(mFile), std::uintmax_t(kRecordBufferBytes));
    disk.join();
}

TEST_F(RecordingTest, WithMidiWaitOnlyStartToStopIsWrittenAndTheStopCallOnce) {
    Prefs().midiWait = 1;
    ArmAndLoad();
    EXPECT_EQ(Engine().recordRunning.load(), 0);
    Send(0x90, 72, 127);
    for (int call = 0; call < 3; ++call) RenderCall();  // before Start: nothing written
    Send(0xFA);
    std::vector<SInt32> written;
    for (int call = 0; call < 3; ++call) {
        if (call == 2) Send(0xFC);  // the third call takes the Stop and is written once more
        const auto channels = RenderCall();
        written.insert(written.end(), channels[0].begin(), channels[0].end());
    }
    EXPECT_EQ(Engine().recordRunning.load(), 0);
    RenderCall();  // after the stop: nothing
    StopSoundOutput(Context());

    const Recorded r = ReadRecording(mFile);
    ASSERT_EQ(r.info.channels, 2);
    for (std::size_t f = 0; f < written.size(); ++f) ASSERT_EQ(r.samples[f * 2], written[f] & SInt32(0xFFFFFF00)) << f;
    for (std::size_t i = written.size() * 2; i < r.samples.size(); ++i) ASSERT_EQ(r.samples[i], 0) << i;
}

TEST_F(RecordingTest, CancellingOrAFileOpenElsewhereStartsNoPlay) {
    host.ScriptCancel();
    EXPECT_FALSE(PrepareToPlay(Context()));
    EXPECT_EQ(Engine().recordArmed.load(), 0);

    std::ofstream(mFile).put('x');
    SInt16 other = 0;
    const FSSpec spec = SpecFor(mFile);
    ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &other), noErr);
    host.ScriptSaveAs(spec, true);
    EXPECT_FALSE(PrepareToPlay(Context()));
    EXPECT_TRUE(SawAlert("That file is already open"));
    EXPECT_EQ(Engine().recordArmed.load(), 0);
    EXPECT_EQ(Context().recordRefNum, 0);
    FSClose(other);
}

// The render callback hands each full buffer to the I/O worker without a
// system call, and takes nothing from the heap.
TEST_F(RecordingTest, RenderCallsThatHandOverFullBuffersMakeNoHeapOrSystemCall) {
    ArmAndLoad();
    Send(0x90, 72, 127);
    RenderCall();  // the undefined-behaviour sanitizer checks the context's type once, with system calls of its own
    const int calls = int(2 * kRecordBufferBytes / (6 * kCallFrames)) + 2;  // two buffers handed over
    std::vector<std::vector<SInt32>> channels(8, std::vector<SInt32>(kCallFrames));
    AudioBufferListOf<8> list;
    list.mNumberBuffers = 8;
    for (int c = 0; c < 8; ++c) list.mBuffers[c] = AudioBuffer{1, kCallFrames * 4, channels[c].data()};
    const realtime::RealTimeCounts counts = realtime::WatchRenderThread([&](realtime::RealTimeSpan& span) {
        for (int call = 0; call < calls; ++call) {
            span.Enter();
            CDR_AUHAL::Render(static_cast<CAUHAL*>(mOutput.get()), nullptr, nullptr, 0, kCallFrames, list.List());
            span.Leave();
        }
    });
    counts.ExpectNone(calls);
    StopSoundOutput(Context());
    EXPECT_GE(DataForkSize(mFile), 2 * std::uintmax_t(kRecordBufferBytes));  // both were written
    std::remove(mFile.c_str());
}

TEST_F(RecordingTest, AWriteThatCannotBeIssuedStopsPlayingAndRaisesTheFlag) {
    ArmAndLoad();
    const SInt16 file = Context().recordRefNum;
    Context().recordRefNum = 0;  // as if the file were gone: a full buffer cannot be written
    const UInt32 calls = kRecordBufferBytes / (6 * Prefs().bufferSize) + 1;
    for (UInt32 call = 0; call < calls; ++call) WriteRecordedFrames(Context(), Prefs().bufferSize);
    EXPECT_EQ(Engine().ready.load(), 0);
    EXPECT_EQ(Engine().recordWriteError.load(), 1);
    Context().recordRefNum = file;
}

// A recording whose writes fail stops at the first failure: the calls after it
// (the output keeps running until the stop) raise the error no more, even when
// a MIDI Start asks the recording to run again.
TEST_F(RecordingTest, AFailingRecordingRaisesItsErrorOnce) {
    for (const bool midiWait : {false, true}) {
        Prefs().midiWait = midiWait ? 1 : 0;
        ArmAndLoad();
        if (midiWait) {
            Send(0xFA);
            RenderCall();  // the engine takes the Start
        }
        const SInt16 file = Context().recordRefNum;
        Context().recordRefNum = 0;
        const UInt32 calls = kRecordBufferBytes / (6 * Prefs().bufferSize) + 1;
        for (UInt32 call = 0; call < calls; ++call) WriteRecordedFrames(Context(), Prefs().bufferSize);
        ASSERT_EQ(Engine().recordWriteError.load(), 1);
        EXPECT_EQ(Engine().recordRunning.load(), 0);
        Engine().recordWriteError = 0;  // reported by the idle task
        Engine().ready = 1;
        if (midiWait) Send(0xFA);
        for (int call = 0; call < 3; ++call) RenderCall();  // the current buffer is full: each would fail
        EXPECT_EQ(Engine().recordWriteError.load(), 0) << (midiWait ? "with" : "without") << " MIDI wait";
        Context().recordRefNum = file;
        StopSoundOutput(Context());
        EXPECT_EQ(Context().recordRefNum, 0);  // the stop closes the file
    }
}

TEST_F(RecordingTest, PlayingThroughJackRecordsAFileThatSndfileReads) {
    REQUIRE_JACK();
    Prefs().outputDeviceUID = CFStringCreateWithCString(nullptr, "jack:system", kCFStringEncodingUTF8);
    host.ScriptSaveAs(SpecFor(mFile));
    ASSERT_TRUE(PrepareToPlay(Context()));
    PlayInst(Context(), Instrument(), 1);
    ASSERT_EQ(Engine().ready.load(), 1);
    Send(0x90, 72, 127);
    // What a listener hears was recorded in the same render calls: once it
    // has heard 8192 frames of the note, the recording holds them too.
    JackTestClient listener("listener", 1, false, 8192);
    const auto ports = listener.Ports("^Dorvu[^:]*:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    ASSERT_FALSE(ports.empty());
    ASSERT_TRUE(listener.ConnectToInput(ports[0], 0));
    ASSERT_TRUE(listener.WaitForConnections());
    listener.StartCapture();
    ASSERT_TRUE(listener.WaitForCapture(8192));
    EXPECT_GT(Rms(listener.Capture(0), 0, 8192), 0.05);
    StopSoundOutput(Context());

    const std::string command = "sndfile-info '" + mFile + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const Recorded r = ReadRecording(mFile);
    ASSERT_EQ(r.info.channels, 2);
    EXPECT_EQ(DataForkSize(mFile) % kRecordBufferBytes, 0u);
    std::vector<int> left;
    for (std::size_t i = 0; i < r.samples.size(); i += 2) left.push_back(r.samples[i]);
    std::size_t first = 0;
    while (first < left.size() && left[first] == 0) ++first;
    ASSERT_LT(first + 4096, left.size());
    EXPECT_NEAR(Period(left, first + 512, first + 4096), 50.0, 0.5);
}

}  // namespace
}  // namespace audiotest
