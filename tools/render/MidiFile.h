// Standard MIDI files (format 0 and 1) read into one time-ordered list of
// channel messages with their times in seconds. Every length is checked
// against the bytes read; a damaged file gives an error text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MidiEvent {
    double seconds = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// False with error set when the bytes are not a standard MIDI file.
bool ParseMidiFile(const std::vector<std::uint8_t>& bytes, std::vector<MidiEvent>& events,
                   std::string& error);
