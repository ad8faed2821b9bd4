// Playing through the output chain into the test JACK server, its failures,
// and stopping.
#include "AudioTestSupport.h"
#include "tests/platform/coreaudio/JackTestServer.h"

namespace audiotest {
namespace {

class OutputChainTest : public AppAudioTest {
protected:
    void UseDevice(const char* uid) {
        if (Prefs().outputDeviceUID != nullptr) CFRelease(Prefs().outputDeviceUID);
        Prefs().outputDeviceUID = uid ? CFStringCreateWithCString(nullptr, uid, kCFStringEncodingUTF8) : nullptr;
    }

    // The note an octave above the root (a period of 50 frames) played on
    // the running output sounds on its first pair and nowhere else.
    void ExpectTheOctaveAboveOnTheFirstPair() {
        JackTestClient capture("capture", 8, false, 8192);
        ASSERT_TRUE(ConnectOutputs(capture));
        Send(0x90, 72, 127);
        ASSERT_TRUE(capture.WaitForConnections());
        capture.StartCapture();
        ASSERT_TRUE(capture.WaitForCapture(8192));
        EXPECT_NEAR(Period(capture.Capture(0), 0, 8192), 50.0, 0.5);
        EXPECT_NEAR(Period(capture.Capture(1), 0, 8192), 50.0, 0.5);
        EXPECT_GT(Rms(capture.Capture(0), 0, 8192), 0.05);
        for (int c = 2; c < 8; ++c) EXPECT_EQ(Rms(capture.Capture(c), 0, 8192), 0.0) << "channel " << c;
    }

    // Connects the application's eight output ports to a capture client's inputs.
    static bool ConnectOutputs(JackTestClient& capture) {
        const auto ports = capture.Ports("^Dorvu[^:]*:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (ports.size() != 8) return false;
        for (int c = 0; c < 8; ++c) {
            if (!capture.ConnectToInput(ports[c], c)) return false;
        }
        return true;
    }
};

TEST_F(OutputChainTest, AnInstrumentPlaysOnItsPairOfTheChosenOrDefaultDevice) {
    REQUIRE_JACK();
    for (const char* uid : {"jack:system", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(uid ? uid : "default device");
        UseDevice(uid);
        ASSERT_TRUE(PrepareToPlay(Context()));
        PlayInst(Context(), Instrument(), 1);
        ASSERT_NE(Context().outputUnit, nullptr);
        EXPECT_EQ(Context().outputUnit->CurrentDevice() != 0, uid != nullptr);  // no device set without a UID
        EXPECT_EQ(Context().playingInst, Instrument());
        EXPECT_EQ(Engine().ready.load(), 1);
        EXPECT_EQ(Engine().voiceLimit.load(), 18u);
        ASSERT_TRUE(host.Alerts().empty()) << host.Alerts()[0].message;

        ExpectTheOctaveAboveOnTheFirstPair();

        // A change to the playing instrument takes effect while the output runs.
        Instrument()->SetHiNote(0, 64);
        ReloadPlayingInst(Context(), Instrument(), 1);
        EXPECT_NE(Context().outputUnit, nullptr);
        EXPECT_EQ(Engine().noteLayers[0][72][127], 0);
        EXPECT_NE(Engine().noteLayers[0][60][127], 0);
        Instrument()->SetHiNote(0, 127);

        StopSoundOutput(Context());
        EXPECT_EQ(Context().outputUnit, nullptr);
        EXPECT_EQ(Context().playingInst, nullptr);
        EXPECT_EQ(Engine().ready.load(), 0);
    }
}

// The lines of the one alert a failed start shows: the failed step (with
// its error number), the advice, and that the play did not start.
TEST_F(OutputChainTest, AFailedStartShowsOneAlertWithItsStepAndLeavesTheEngineNotReady) {
    REQUIRE_JACK();
    const std::string advice =
        "Core audio error. Please select a sound output device and supported sample rate in the Dorvu Preferences.";
    struct Case {
        const char* name;
        const char* uid;
        UInt32 rate;
        bool noServer;  // no JACK or PulseAudio server to be found
        std::vector<std::string> lines;  // each line starts with its text
    };
    const Case cases[] = {
        {"a rate the device does not run at", nullptr, kRate48000, false,
         {"Error setting output device sample rate", "Sample Rate Mismatch", "Error setting device format ", advice,
          "Error starting sound play"}},
        {"no audio server", nullptr, kRate44100, true,
         {"Dorvu found no sound output: no JACK or PulseAudio server is running, and no sound card could be opened. "
          "Start JACK or PulseAudio (or connect a sound card), then play again.",
          "Error starting sound play"}},
        {"no audio server, and a device chosen once", "pulse:Gone Sink", kRate44100, true,
         {"Dorvu found no sound output: no JACK or PulseAudio server is running, and no sound card could be opened. "
          "Start JACK or PulseAudio (or connect a sound card), then play again.",
          "Error starting sound play"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jackServer = std::getenv("JACK_DEFAULT_SERVER");
        if (c.noServer) {
            setenv("JACK_DEFAULT_SERVER", "dorvu-no-such-server", 1);
            setenv("PULSE_SERVER", "unix:/nonexistent/dorvu-pulse", 1);
            bool anyOutput = false;
            for (const AudioDeviceInfo& d : AudioDevices::List()) anyOutput |= d.outputChannels > 0;
            if (anyOutput) {  // a sound card of the machine: there is a device after all
                setenv("JACK_DEFAULT_SERVER", jackServer.c_str(), 1);
                unsetenv("PULSE_SERVER");
                continue;
            }
        }
        host.ClearRecords();
        UseDevice(c.uid);
        Prefs().sampleRate = c.rate;
        ASSERT_TRUE(PrepareToPlay(Context()));
        PlayInst(Context(), Instrument(), 1);
        setenv("JACK_DEFAULT_SERVER", jackServer.c_str(), 1);
        unsetenv("PULSE_SERVER");
        ASSERT_EQ(host.Alerts().size(), 1u);
        std::vector<std::string> lines;
        std::istringstream message(host.Alerts()[0].message);
        for (std::string line; std::getline(message, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), c.lines.size()) << host.Alerts()[0].message;
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
        EXPECT_EQ(Engine().ready.load(), 0);
        EXPECT_EQ(Context().playingInst, nullptr);
        EXPECT_NE(Context().outputUnit, nullptr);  // kept until the next stop
        StopSoundOutput(Context());
    }
}

// A device saved in the preferences that is gone at the next start (a
// PulseAudio output chosen once): the play goes to the device that is there,
// after one notice; the preferences keep the device for when it comes back.
TEST_F(OutputChainTest, AStartWithASavedDeviceThatIsGonePlaysOnTheDevicePresent) {
    REQUIRE_JACK();
    UseDevice("pulse:Gone Sink");
    Quit();  // the preferences are written
    Start();
    ASSERT_NE(Prefs().outputDeviceUID, nullptr);
    ASSERT_EQ(CCoreAudio::DeviceUIDText(Prefs().outputDeviceUID), "pulse:Gone Sink");
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play == 0 ? "first play" : "second play");
        host.ClearRecords();
        ASSERT_TRUE(PrepareToPlay(Context()));
        PlayInst(Context(), Instrument(), 1);
        ASSERT_EQ(Engine().ready.load(), 1) << (host.Alerts().empty() ? "" : host.Alerts().back().message);
        if (play == 0) {
            ASSERT_EQ(host.Alerts().size(), 1u);
            EXPECT_EQ(host.Alerts()[0].kind, PP::AlertKind::Note);
            EXPECT_EQ(host.Alerts()[0].message,
                      "The sound output chosen in Dorvu > Preferences, Gone Sink (PulseAudio), is not there now. "
                      "Dorvu plays on system (JACK) instead.");
        } else {
            EXPECT_TRUE(host.Alerts().empty()) << "said again: " << host.Alerts()[0].message;
        }

        ExpectTheOctaveAboveOnTheFirstPair();
        Send(0x80, 72, 0);
        StopSoundOutput(Context());
    }
    EXPECT_EQ(CCoreAudio::DeviceUIDText(Prefs().outputDeviceUID), "pulse:Gone Sink");
}

TEST_F(OutputChainTest, StopWithNothingPlayingOnlyClearsReadyAndUnloads) {
    LoadInstrument();
    ASSERT_NE(Engine().noteLayers[0][60][127], 0);
    StopSoundOutput(Context());
    EXPECT_EQ(Engine().ready.load(), 0);
    EXPECT_EQ(Engine().noteLayers[0][60][127], 0);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(OutputChainTest, NoDocumentOrAnInstrumentNotPlayingChangesNothing) {
    PlayBank(Context(), nullptr);
    EXPECT_TRUE(SawAlert("Bad document pointer (OOPS!)"));
    EXPECT_EQ(Context().outputUnit, nullptr);
    LoadInstrument();
    Instrument()->SetHiNote(0, 64);
    ReloadPlayingInst(Context(), Instrument(), 1);  // not Context().playingInst
    EXPECT_NE(Engine().noteLayers[0][72][127], 0);
}

}  // namespace
}  // namespace audiotest
