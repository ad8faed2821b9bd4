#include "tests/e2e/support/Sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/support/ChildProcesses.h"
#include "tests/e2e/support/Screen.h"
#include "tests/platform/coreaudio/JackTestServer.h"

namespace e2e {
namespace {

constexpr double kRate = JackTestServer::kRate;
constexpr std::size_t kCaptureFrames = 12 * JackTestServer::kRate;
constexpr float kSoundThreshold = 0.002f;  // far below every note played, far above silence
// A note is measured from a moment after it starts (past the gain ramp and
// the first period), in stretches each long enough for a 1% pitch reading;
// the median of the stretches stands, so that a period the loaded machine
// did not render in time spoils one stretch and not the reading.
constexpr double kSettleSeconds = 0.15, kStretchSeconds = 0.1;
constexpr int kStretches = 5;
constexpr double kQuietSeconds = 0.2;  // silence this long: the last note is over

// The first captured frame at which either side sounds; -1 for none yet.
long Onset(const JackTestClient& client, std::size_t captured) {
    for (std::size_t i = 0; i < captured; ++i)
        if (std::fabs(client.Capture(0)[i]) > kSoundThreshold || std::fabs(client.Capture(1)[i]) > kSoundThreshold)
            return static_cast<long>(i);
    return -1;
}

// Pitch and peak of a stretch of a sine from its rising zero crossings
// (placed between frames by straight-line interpolation) and its mean square
// over the whole periods between the first and the last.
void MeasureStretch(const std::vector<float>& x, std::size_t from, std::size_t to, double& hertz, double& peak) {
    double first = -1, last = -1;
    std::size_t firstFrame = 0, lastFrame = 0;
    int periods = -1;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) {
                first = at;
                firstFrame = i;
            }
            last = at;
            lastFrame = i;
            ++periods;
        }
    }
    hertz = periods > 0 ? periods * kRate / (last - first) : 0;
    double sum = 0;
    for (std::size_t i = firstFrame; i < lastFrame; ++i) sum += double(x[i]) * x[i];
    peak = lastFrame > firstFrame ? std::sqrt(2 * sum / double(lastFrame - firstFrame)) : 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Pitch and peak of a sine from `from` on: the medians of its stretches.
void Measure(const std::vector<float>& x, std::size_t from, double& hertz, double& peak) {
    const auto length = static_cast<std::size_t>(kStretchSeconds * kRate);
    std::vector<double> hertzes, peaks;
    for (int i = 0; i < kStretches; ++i) {
        double h = 0, p = 0;
        MeasureStretch(x, from + i * length, from + (i + 1) * length, h, p);
        hertzes.push_back(h);
        peaks.push_back(p);
    }
    hertz = Median(hertzes);
    peak = Median(peaks);
}

long Round(double x) { return std::lround(x); }  // halves away from zero, as the curves round

// The documented gain curves (the engine builds them once as tables).
long PanCurveLog(int i) {
    const double c = 0.20710678118654724;
    return Round(127 * std::log((i / 127.0 + c) / c) / std::log(5.828427124746197));
}
long AmpCurveNew(int i) {
    return Round((std::exp(i / 255.0 * std::log(2.1622776601683795)) * 0.8603796100280631 - 0.8603796100280631) * 255);
}
// Row +k of the velocity curves, column j.
long VelocityCurve(int k, int j) {
    const double x = 0.20202020202020202 * (k - 1) - 10;
    if (std::trunc(x) == 0) return j;
    return Round(255 * (std::exp(x * j / 255) - 1) / (std::exp(x) - 1));
}

}  // namespace

Listener::Listener() : mClient(std::make_unique<JackTestClient>("e2e-listener", 2, true, kCaptureFrames)) {}
Listener::~Listener() = default;
bool Listener::Ok() const { return mClient->Ok(); }

bool Listener::ConnectToOutput() {
    // The ports come with the application's client, which takes connections
    // only once it is active, a moment later: each is tried until it takes one.
    for (int side = 0; side < 2; ++side) {
        const std::string pattern = "^Dorvu[^:]*:outport " + std::to_string(side) + "$";
        if (!WaitUntil([&] {
                const std::vector<std::string> ports =
                    mClient->Ports(pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
                return ports.size() == 1 && mClient->ConnectToInput(ports[0], side);
            }))
            return false;
    }
    return mClient->WaitForConnections();
}

bool Listener::ConnectToMidiInput() {
    return WaitUntil([&] {
               const std::vector<std::string> ports =
                   mClient->Ports("^Dorvu[^:]*:Dorvu$", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
               return ports.size() == 1 && mClient->Connect(mClient->MidiOutName(), ports[0]);
           }) &&
           mClient->WaitForConnections();
}

bool Listener::SendMidi(std::vector<unsigned char> bytes) { return mClient->SendMidi(std::move(bytes)); }

bool Listener::WaitForSilence() {
    mClient->StartCapture();
    const auto quiet = static_cast<std::size_t>(kQuietSeconds * kRate);
    return WaitUntil([&] {
        const std::size_t captured = mClient->Captured();
        if (captured < quiet) return false;
        for (std::size_t i = captured - quiet; i < captured; ++i)
            if (std::fabs(mClient->Capture(0)[i]) > kSoundThreshold || std::fabs(mClient->Capture(1)[i]) > kSoundThreshold)
                return false;
        return true;
    });
}

std::optional<Heard> Listener::Hear(const std::function<void()>& play) {
    mClient->StartCapture();
    play();
    const auto settle = static_cast<std::size_t>(kSettleSeconds * kRate);
    const auto measure = static_cast<std::size_t>(kStretches * kStretchSeconds * kRate);
    long onset = -1;
    const bool heard = WaitUntil([&] {
        const std::size_t captured = mClient->Captured();
        if (onset < 0) onset = Onset(*mClient, captured);
        return onset >= 0 && captured >= std::size_t(onset) + settle + measure;
    });
    if (!heard) return std::nullopt;
    Heard note;
    const std::size_t from = std::size_t(onset) + settle;
    Measure(mClient->Capture(0), from, note.hertzLeft, note.peakLeft);
    Measure(mClient->Capture(1), from, note.hertzRight, note.peakRight);
    return note;
}

// The gain rules at the settings a new instrument row and the application
// start with:
// - the application's headroom preference 1; nothing has sent a volume, pan
//   or expression controller, so the volume is the slot's level 127, the
//   pan the slot's 64 and the expression 127;
// - the instrument: velocity amplitude modulation 60, balance modulation 0,
//   the new amplitude curves, an envelope of no attack, hold or decay and a
//   sustain of 100% (full gain from the first block), LFO and filter off;
// - the row (a sample chosen for it): level 127, pan 64 (shown as 0).
// Then:
// 1. The pan is CalcPan(64, 64) = 64: the left gain takes pan 127 - 64 = 63,
//    the right 64, through the logarithmic pan law.
// 2. The amplitude index is round(2 x 127 x 127 x 127 / 127^2 + 1) = 255,
//    the new amplitude curve's 255.
// 3. The velocity gain is column 2v + 1 of velocity curve row +60 (with
//    x = 0.2020... x 59 - 10, a curve that rises steeply and flattens).
// 4. A side's gain is (amplitude x pan x velocity) >> 15, 0 to 255.
// 5. With the envelope and the LFO gain at full (4096 each), a frame's gain
//    is 16 x the side's gain; the mix adds (sample >> (headroom + 4)) x that
//    gain, the sample on a 24-bit scale; the 32-bit output's full scale is 2^31.
// So a sample peak p (full scale 1) comes out as p x 2^23 / 2^5 x 16 x gain
// / 2^31 = p x gain / 512.
Sides ExpectedPeaks(double samplePeak, int velocity) {
    const long amplitude = AmpCurveNew(255);
    const long velocityGain = VelocityCurve(60, 2 * velocity + 1);
    const long left = (amplitude * PanCurveLog(63) * velocityGain) >> 15;
    const long right = (amplitude * PanCurveLog(64) * velocityGain) >> 15;
    return Sides{samplePeak * double(left) / 512, samplePeak * double(right) / 512};
}

double ExpectedHertz(double hertz, int root, int key) { return hertz * std::pow(2.0, (key - root) / 12.0); }

bool MakeSine(const std::filesystem::path& file, double hertz, int rate, int bits, std::vector<double> peaks,
              double seconds) {
    std::vector<std::string> argv{"sox", "--no-dither", "-n", "-r", std::to_string(rate), "-b", std::to_string(bits),
                                  "-c", std::to_string(peaks.size()), file.string(), "synth", std::to_string(seconds)};
    for (std::size_t c = 0; c < peaks.size(); ++c) {
        argv.push_back("sine");
        argv.push_back(std::to_string(hertz));
    }
    argv.push_back("remix");
    for (std::size_t c = 0; c < peaks.size(); ++c) {
        char channel[64];
        std::snprintf(channel, sizeof channel, "%zuv%g", c + 1, peaks[c]);
        argv.push_back(channel);
    }
    return child::Run(argv, kDeadline) == 0 && std::filesystem::exists(file);
}

}  // namespace e2e
