/*
 * Splits a SoundFont's presets into banks of at most rowsPerBank rows and gives each row of a bank
 * its MIDI channel. PlanBanks sorts preset indexes into play order. When they overflow one bank,
 * the bank 0 and bank 128 presets are repeated in every bank of the remaining presets, or only
 * those that start a channel when the set fills a bank by itself. ChannelsOfRows then works on one
 * such bank.
 */
#include "model/import/GeneralMidiBanks.h"

#include <algorithm>
#include <tuple>

#include "engine/SystemLimits.h"

namespace import {

namespace {

constexpr int kDrumChannel = 10;
constexpr int kFirstDrumBank = 128;
constexpr int kStandardKitBank = 128;

bool IsDrumKit(const PresetNumber& p) { return p.bank >= kFirstDrumBank; }

// Melodic presets before drum kits, each by bank and then program.
auto PlayOrder(const PresetNumber& p) { return std::make_tuple(IsDrumKit(p), p.bank, p.program); }

// Stable, so presets with the same bank and program keep their index order.
void SortForPlay(const std::vector<PresetNumber>& presets, std::vector<int>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return PlayOrder(presets[std::size_t(a)]) < PlayOrder(presets[std::size_t(b)]); });
}

bool IsGeneralMidiSet(const PresetNumber& p) { return p.bank == 0 || p.bank == kStandardKitBank; }

// The presets channels 1..16 start with: programs 0..15 of bank 0 (not the
// tenth) and the kits of bank 128 on channel 10.
bool StartsAChannel(const PresetNumber& p) {
    // Programs 0..8 and 10..15 of bank 0, plus every preset of bank 128.
    return (p.bank == 0 && p.program < kMidiChannels && p.program != kDrumChannel - 1) || p.bank == kStandardKitBank;
}

}  // namespace

std::vector<std::vector<int>> PlanBanks(const std::vector<PresetNumber>& presets, int rowsPerBank) {
    std::vector<int> all(presets.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    SortForPlay(presets, all);
    if (all.empty()) return {};
    if (int(all.size()) <= rowsPerBank) return {all};

    std::vector<int> shared, others;
    // Both lists stay in play order because all is already sorted.
    for (int i : all) (IsGeneralMidiSet(presets[std::size_t(i)]) ? shared : others).push_back(i);
    std::vector<std::vector<int>> banks;
    if (int(shared.size()) >= rowsPerBank) {
        // No room beside the whole set: it fills the first bank(s), and the
        // others share a room with the presets the channels start with.
        std::vector<int> starters;
        for (int i : shared)
            if (StartsAChannel(presets[std::size_t(i)])) starters.push_back(i);
        for (std::size_t at = 0; at < shared.size(); at += std::size_t(rowsPerBank))
            banks.emplace_back(shared.begin() + long(at),
                               shared.begin() + long(std::min(shared.size(), at + std::size_t(rowsPerBank))));
        // At most rowsPerBank - 1 starters stay, so each later bank keeps at least one row for the
        // others.
        starters.resize(std::min<std::size_t>(starters.size(), std::size_t(rowsPerBank) - 1));
        shared = starters;
    }
    // With 128 rows and 40 shared presets the room is 88, so 200 others give banks of 40 + 88, 40
    // + 88 and 40 + 24.
    const std::size_t room = std::size_t(rowsPerBank) - shared.size();
    for (std::size_t at = 0; at < others.size(); at += room) {
        std::vector<int> bank = shared;
        bank.insert(bank.end(), others.begin() + long(at), others.begin() + long(std::min(others.size(), at + room)));
        // Re-sorted because the shared kits of bank 128 must follow the others' melodic presets.
        SortForPlay(presets, bank);
        banks.push_back(std::move(bank));
    }
    return banks;
}

// The first pass gives each channel its preferred preset; the second gives each channel still
// unserved the first row left without one, so a bank of three presets outside banks 0 and 128
// plays on channels 1 to 3. A row gets at most one channel, and a row no channel took stays 0.
std::vector<int> ChannelsOfRows(const std::vector<PresetNumber>& rows) {
    std::vector<int> channels(rows.size(), 0);
    std::vector<bool> served(kMidiChannels + 1, false);
    auto give = [&](int channel, auto wanted) {
        for (std::size_t r = 0; r < rows.size() && !served[std::size_t(channel)]; ++r) {
            if (channels[r] != 0 || !wanted(rows[r])) continue;
            channels[r] = channel;
            served[std::size_t(channel)] = true;
        }
    };
    for (int channel = 1; channel <= kMidiChannels; ++channel) {
        if (channel == kDrumChannel) {
            give(channel, IsDrumKit);  // in program order the standard kit comes first
        } else {
            give(channel, [channel](const PresetNumber& p) { return p.bank == 0 && p.program == channel - 1; });
        }
    }
    for (int channel = 1; channel <= kMidiChannels; ++channel) give(channel, [](const PresetNumber&) { return true; });
    return channels;
}

}  // namespace import
