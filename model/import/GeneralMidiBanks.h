// How the SoundFont import lays out its banks so that each plays as a
// General MIDI player does: rows in program order (the presets of bank 0,
// then those of the other melodic banks, then the drum kits of bank 128 and
// above); channel n on the preset of program n - 1 in bank 0 and channel 10
// on the standard kit (bank 128, program 0). A font of more presets than a
// bank holds gives banks that each hold the whole General MIDI set (bank 0
// and the kits of bank 128), so that program changes on every channel reach
// what a General MIDI player would play, and share the other presets out.
#pragma once

#include <vector>

namespace import {

struct PresetNumber {
    int program = 0;  // 0..127 (larger numbers are passed over by players)
    int bank = 0;     // 128 and above: drum kits
};

// The rows of each bank, as indexes into presets, each bank in program order.
std::vector<std::vector<int>> PlanBanks(const std::vector<PresetNumber>& presets, int rowsPerBank);

// The MIDI channel (1..16, 0: none) of each row of a bank in program order:
// the channels a General MIDI player starts with (channel 10 on the first
// kit, the standard kit when there is one); a channel whose preset the bank
// lacks takes the first row without a channel, so that any font plays on all
// sixteen.
std::vector<int> ChannelsOfRows(const std::vector<PresetNumber>& rows);

}  // namespace import
