// The files both players get: one looped 16-bit mono sample (as a WAV file
// with its loop in a sampler chunk, and as a SoundFont with one preset over
// every key), and a MIDI file that holds a set of keys, each struck once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoopedSample {
    std::vector<std::int16_t> frames;
    std::uint32_t loopStart, loopEnd;  // loop end: the last frame of the loop
    int rate;
    int rootKey;
};

// A sine of a little over 300 Hz at `rate`, looped over most of its length.
LoopedSample MakeLoopedSample(int rate);

// Each writer returns false when the file could not be written.
bool WriteWave(const std::string& path, const LoopedSample& sample);
bool WriteSoundFont(const std::string& path, const LoopedSample& sample);
// Every key from firstKey on, `keys` of them, at velocity 100, struck one
// after the other `spacing` seconds apart and all released `hold` seconds
// after the first.
bool WriteHeldKeys(const std::string& path, int firstKey, int keys, double spacing, double hold);
