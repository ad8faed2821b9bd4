// What the application plays, heard on the scenario's JACK server: a small
// client of ours captures the application's first output pair and sends MIDI
// to its input port; the captured frames are measured plainly (pitch from the
// zero crossings, level from the mean square), and the levels a note should
// have are worked out from the documented gain rules.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class JackTestClient;

namespace e2e {

// A note as heard on the output pair: its pitch and peak level per side.
struct Heard {
    double hertzLeft = 0, hertzRight = 0;
    double peakLeft = 0, peakRight = 0;
};

class Listener {
public:
    Listener();
    ~Listener();
    bool Ok() const;

    // Waits for the application's output ports (they come while it plays)
    // and connects its first pair to our inputs.
    bool ConnectToOutput();
    // Waits for the application's MIDI input port and connects our MIDI output to it.
    bool ConnectToMidiInput();
    bool SendMidi(std::vector<unsigned char> bytes);

    // Waits until the output has been silent for a while (a note's release is over).
    bool WaitForSilence();
    // Starts listening, runs `play` (which starts a note), and measures the
    // note once enough of it has sounded; nothing when no note came.
    std::optional<Heard> Hear(const std::function<void()>& play);

private:
    std::unique_ptr<JackTestClient> mClient;
};

// The peak level, on each side, of a note of the given velocity played from a
// sample row at level 127 and pan 0, of a sample whose peak is `samplePeak`
// (full scale 1), with every other setting at its default.
struct Sides {
    double left = 0, right = 0;
};
Sides ExpectedPeaks(double samplePeak, int velocity);

// The frequency of a sample of `hertz` at root key `root`, played on `key`.
double ExpectedHertz(double hertz, int root, int key);

// sox makes a sine sample: `seconds` long at `rate`, of the given sample size
// and one peak level per channel. True when it did.
bool MakeSine(const std::filesystem::path& file, double hertz, int rate, int bits, std::vector<double> peaks,
              double seconds);

}  // namespace e2e
