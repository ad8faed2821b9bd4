// A private JACK server on the dummy driver (44100 Hz, 256 frames, 8 playback
// channels, a long client time-out for slow sanitizer builds under load)
// for one test program, under a server name of its own so that
// test programs running at the same time do not meet, and a small test
// client that captures audio ports and sends MIDI. Header only: each test
// program that needs the server registers JackTestServer as a global
// GoogleTest environment.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

class JackTestServer : public testing::Environment {
public:
    static constexpr unsigned kRate = 44100;
    static constexpr unsigned kPeriod = 256;

    // Starts the server on the first call (only tests that need it wait for it).
    static bool Running() {
        if (sInstance != nullptr && !sInstance->mTried) sInstance->Start();
        return sRunning;
    }
    static const char* SkipReason() { return "jackd could not be started on the dummy driver"; }

    // Every client of this program, libjack's and RtAudio's and RtMidi's,
    // talks to this program's own server.
    void SetUp() override {
        sInstance = this;
        mName = "dorvu-test-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    }

    void TearDown() override {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status = 0;
            waitpid(mPid, &status, 0);
        }
        sRunning = false;
        if (mLock >= 0) close(mLock);  // releases the lock
    }

private:
    void Start() {
        mTried = true;
        // One server at a time on the machine: JACK keeps a small shared
        // registry of servers, and parallel test runs would crowd it.
        mLock = open("/tmp/dorvu-jack-tests.lock", O_CREAT | O_RDWR, 0666);
        if (mLock >= 0) flock(mLock, LOCK_EX);
        const std::string& name = mName;
        mPid = fork();
        if (mPid == 0) {
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                dup2(devNull, 1);
                dup2(devNull, 2);
            }
            execlp("jackd", "jackd", "-n", name.c_str(), "--no-realtime", "-t", "10000", "-d", "dummy", "-r",
                   "44100", "-p", "256", "-P", "8", "-C", "2", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && mPid > 0 && !sRunning; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            jack_status_t status;
            jack_client_t* probe = jack_client_open("probe", JackNoStartServer, &status);
            if (probe != nullptr) {
                jack_client_close(probe);
                sRunning = true;
            }
        }
    }

    std::string mName;
    bool mTried = false;
    pid_t mPid = -1;
    int mLock = -1;
    static inline JackTestServer* sInstance = nullptr;
    static inline bool sRunning = false;
};

#define REQUIRE_JACK() \
    if (!JackTestServer::Running()) GTEST_SKIP() << JackTestServer::SkipReason()

// A client of the test server: input ports that capture what is connected to
// them (into preallocated memory, as a real-time client must), and one MIDI
// output port that sends queued messages at the next period.
class JackTestClient {
public:
    explicit JackTestClient(const char* name, int audioInputs = 0, bool midiOut = false,
                            std::size_t captureFrames = 44100) {
        jack_status_t status;
        mClient = jack_client_open(name, JackNoStartServer, &status);
        if (mClient == nullptr) return;
        for (int i = 0; i < audioInputs; ++i) {
            const std::string port = "in_" + std::to_string(i + 1);
            mInputs.push_back(jack_port_register(mClient, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            mCapture.emplace_back(captureFrames, 0.0f);
        }
        if (midiOut) mMidiOut = jack_port_register(mClient, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(mClient, &JackTestClient::Process, this);
        jack_activate(mClient);
    }
    ~JackTestClient() {
        if (mClient != nullptr) jack_client_close(mClient);
    }
    bool Ok() const { return mClient != nullptr; }
    std::string Name() const { return jack_get_client_name(mClient); }
    std::string MidiOutName() const { return Name() + ":midi_out"; }
    bool Connect(const std::string& from, const std::string& to) {
        return jack_connect(mClient, from.c_str(), to.c_str()) == 0;
    }
    bool ConnectToInput(const std::string& from, int input) {
        return Connect(from, Name() + ":in_" + std::to_string(input + 1));
    }
    // Ports whose names match a pattern (a regular expression, as jack_get_ports takes it).
    std::vector<std::string> Ports(const char* pattern, const char* type, unsigned long flags) const {
        std::vector<std::string> names;
        const char** ports = jack_get_ports(mClient, pattern, type, flags);
        for (const char** p = ports; p != nullptr && *p != nullptr; ++p) names.push_back(*p);
        if (ports != nullptr) jack_free(ports);
        return names;
    }
    // Starts capturing from the next period.
    void StartCapture() {
        mCaptured.store(0);
        mCapturing.store(true);
    }
    std::size_t Captured() const { return mCaptured.load(); }
    bool WaitForCapture(std::size_t frames, int timeoutMs = 5000) const {
        for (int t = 0; t < timeoutMs && Captured() < frames; t += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Captured() >= frames;
    }
    const std::vector<float>& Capture(int input) const { return mCapture[input]; }
    // Sends up to three bytes at the next period.
    void SendMidi(std::vector<unsigned char> bytes) {
        while (mMidiPending.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mMidiBytes = std::move(bytes);
        mMidiPending.store(true);
        while (mMidiPending.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* c = static_cast<JackTestClient*>(self);
        if (c->mCapturing.load()) {
            const std::size_t at = c->mCaptured.load();
            const std::size_t room = c->mCapture.empty() ? 0 : c->mCapture[0].size() - at;
            const std::size_t n = std::min<std::size_t>(frames, room);
            for (std::size_t i = 0; i < c->mInputs.size(); ++i) {
                const auto* in = static_cast<const float*>(jack_port_get_buffer(c->mInputs[i], frames));
                std::copy(in, in + n, c->mCapture[i].begin() + std::ptrdiff_t(at));
            }
            c->mCaptured.store(at + n);
        }
        if (c->mMidiOut != nullptr) {
            void* buffer = jack_port_get_buffer(c->mMidiOut, frames);
            jack_midi_clear_buffer(buffer);
            if (c->mMidiPending.load()) {
                jack_midi_event_write(buffer, 0, c->mMidiBytes.data(), c->mMidiBytes.size());
                c->mMidiPending.store(false);
            }
        }
        return 0;
    }

    jack_client_t* mClient = nullptr;
    std::vector<jack_port_t*> mInputs;
    std::vector<std::vector<float>> mCapture;
    std::atomic<bool> mCapturing{false};
    std::atomic<std::size_t> mCaptured{0};
    jack_port_t* mMidiOut = nullptr;
    std::vector<unsigned char> mMidiBytes;
    std::atomic<bool> mMidiPending{false};
};
