// A private JACK server on the dummy driver (44100 Hz, 256 frames, 8 playback
// channels) for one test program, under a server name of its own, and a
// small test client that captures audio ports and sends MIDI. Header only:
// each test program that needs the server registers JackTestServer as a
// global GoogleTest environment, and its CMake line says USES_JACK: CTest
// runs such programs one at a time, each with IPC and /dev/shm of its own
// where the system allows (JACK keeps its registry of servers and their
// shared memory there, and servers of test runs side by side disturb each
// other's clients).
//
// The server runs in synchronous mode with a long client time-out: each
// cycle waits until every client has run, so a client slowed by a sanitizer
// or a loaded machine never misses a cycle. In the default mode the server
// goes on without a late client, and the audio and MIDI of the cycles it
// missed are lost to it.
//
// A server that does not come up fails the tests that need it: a dead audio
// path must not pass for a skipped one. The server ends with the program: it
// is asked to stop at the end of the run and killed when it does not within
// a few seconds, and it gets SIGKILL when the program dies any other way
// (a watchdog's abort, CTest's time-out, a kill), so no server outlives its
// run; with IPC of its own, neither does its entry in JACK's registry of
// servers (which has room for eight, and keeps the entries of killed ones).
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcesses.h"

namespace jacktest {

// Polls `done` until it answers true or `seconds` pass; true when it did.
inline bool WaitUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Long enough for a sanitizer build on a machine loaded far beyond its cores.
constexpr double kDeadlineSeconds = 20.0;
// How long a server asked to stop may take before it is killed: it stops in
// well under a second once its clients are gone, but a client that died
// without closing keeps it waiting for that client's time-out.
constexpr double kStopGraceSeconds = 5.0;

}  // namespace jacktest

class JackTestServer : public testing::Environment {
public:
    static constexpr unsigned kRate = 44100;
    static constexpr unsigned kPeriod = 256;

    // Starts the server on the first call (only tests that need it wait for it).
    static bool Running() {
        if (sInstance != nullptr && !sInstance->mTried) sInstance->Start();
        return sRunning;
    }
    // Why the server is not running: its log and how it ended.
    static std::string FailureReport() { return sInstance != nullptr ? sInstance->mFailure : "no JackTestServer"; }

    // Every client of this program, libjack's and RtAudio's and RtMidi's,
    // talks to this program's own server.
    void SetUp() override {
        sInstance = this;
        mName = "dorvu-test-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    }

    void TearDown() override {
        if (mPid > 0 && child::Stop(mPid, jacktest::kStopGraceSeconds) < 0)
            std::fprintf(stderr, "jackd did not stop within %g s of SIGTERM and was killed\n",
                         jacktest::kStopGraceSeconds);
        mPid = -1;
        sRunning = false;
    }

private:
    void Start() {
        mTried = true;
        const std::string log = "/tmp/" + mName + ".log";
        unlink(log.c_str());
        child::StartOptions options;
        options.outputFile = log;
        mPid = child::Start({"jackd", "-n", mName, "--no-realtime", "--sync", "-t", "10000", "-d", "dummy", "-r",
                             std::to_string(kRate), "-p", std::to_string(kPeriod), "-P", "8", "-C", "2"},
                            options);
        int status = 0;
        bool exited = false;
        // Each probe before the server listens makes libjack print three
        // lines; dozens of them would bury a failing test's own output.
        jack_set_error_function([](const char*) {});
        const bool up = mPid > 0 && jacktest::WaitUntil(
                                        [&] {
                                            if (waitpid(mPid, &status, WNOHANG) == mPid) return exited = true;
                                            jack_status_t probeStatus;
                                            jack_client_t* probe =
                                                jack_client_open("probe", JackNoStartServer, &probeStatus);
                                            if (probe == nullptr) return false;
                                            jack_client_close(probe);
                                            return true;
                                        },
                                        jacktest::kDeadlineSeconds);
        jack_set_error_function(nullptr);  // libjack's own printing again
        sRunning = up && !exited;
        if (sRunning) {
            unlink(log.c_str());
            return;
        }
        std::ostringstream why;
        why << "jackd on the dummy driver ";
        if (mPid <= 0)
            why << "could not be started";
        else if (exited)
            why << "ended with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        else
            why << "answered no client within " << jacktest::kDeadlineSeconds << " s";
        if (exited) mPid = -1;
        std::ifstream text(log);
        why << "; its output:\n" << text.rdbuf();
        mFailure = why.str();
    }

    std::string mName;
    std::string mFailure;
    bool mTried = false;
    pid_t mPid = -1;
    static inline JackTestServer* sInstance = nullptr;
    static inline bool sRunning = false;
};

// The test server, or the test fails (in a test body or a fixture's SetUp).
#define REQUIRE_JACK() ASSERT_TRUE(JackTestServer::Running()) << JackTestServer::FailureReport()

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

    // Waits until every connection made so far on the server (by any client)
    // carries data. A connection request returns before the server's process
    // cycle takes up the new graph; this client connects a pair of its own
    // ports anew and waits for a cycle in which that connection carries its
    // signal, which comes only with a graph that holds the earlier changes.
    bool WaitForConnections() {
        if (mProbeOut.load() == nullptr) {
            mProbeIn.store(jack_port_register(mClient, "probe_in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            mProbeOut.store(jack_port_register(mClient, "probe_out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
            if (mProbeIn.load() == nullptr || mProbeOut.load() == nullptr) return false;
        }
        const std::string out = Name() + ":probe_out", in = Name() + ":probe_in";
        jack_disconnect(mClient, out.c_str(), in.c_str());
        if (!jacktest::WaitUntil([&] { return mProbeHeard.load() == 0; }, jacktest::kDeadlineSeconds)) return false;
        if (!Connect(out, in)) return false;
        return jacktest::WaitUntil([&] { return mProbeHeard.load() == 1; }, jacktest::kDeadlineSeconds);
    }

    // Starts capturing from the next period.
    void StartCapture() {
        mCaptured.store(0);
        mCapturing.store(true);
    }
    std::size_t Captured() const { return mCaptured.load(); }
    bool WaitForCapture(std::size_t frames) const {
        return jacktest::WaitUntil([&] { return Captured() >= frames; }, jacktest::kDeadlineSeconds);
    }
    const std::vector<float>& Capture(int input) const { return mCapture[input]; }
    // Sends up to three bytes at the next period; false when no period took them.
    [[nodiscard]] bool SendMidi(std::vector<unsigned char> bytes) {
        if (!jacktest::WaitUntil([&] { return !mMidiPending.load(); }, jacktest::kDeadlineSeconds)) return false;
        mMidiBytes = std::move(bytes);
        mMidiPending.store(true);
        return jacktest::WaitUntil([&] { return !mMidiPending.load(); }, jacktest::kDeadlineSeconds);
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
        jack_port_t* probeOut = c->mProbeOut.load();
        jack_port_t* probeIn = c->mProbeIn.load();
        if (probeOut != nullptr && probeIn != nullptr) {
            auto* out = static_cast<float*>(jack_port_get_buffer(probeOut, frames));
            std::fill(out, out + frames, 1.0f);
            const auto* in = static_cast<const float*>(jack_port_get_buffer(probeIn, frames));
            c->mProbeHeard.store(in[0] == 1.0f ? 1 : 0);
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
    std::atomic<jack_port_t*> mProbeOut{nullptr}, mProbeIn{nullptr};
    std::atomic<int> mProbeHeard{-1};  // -1 until a cycle has looked
};
