// The layout of the banks a SoundFont import makes, on small banks so that a
// font of more than one bank's worth stays small: expected rows by hand.
#include <gtest/gtest.h>

#include <vector>

#include "model/import/GeneralMidiBanks.h"

using import::PresetNumber;

namespace {

TEST(GeneralMidiBanksTest, EveryBankHoldsTheGeneralMidiSetAndSharesTheOthersOut) {
    struct Case {
        const char* what;
        int rowsPerBank;
        std::vector<PresetNumber> presets;     // as the font has them
        std::vector<std::vector<int>> banks;   // indexes into presets, by hand
    };
    const Case cases[] = {
        {"one bank, in program order, kits last", 8,
         {{5, 128}, {3, 0}, {1, 8}, {0, 0}, {0, 128}},
         {{3, 1, 2, 4, 0}}},
        {"two banks with room beside the set", 6,
         {{4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}, {0, 128}, {1, 0}, {0, 0}},
         {{7, 6, 4, 3, 2, 5}, {7, 6, 1, 0, 5}}},
        {"a set that fills a bank: the channels' presets beside the others", 4,
         {{9, 0}, {0, 8}, {0, 128}, {1, 0}, {0, 0}},
         {{4, 3, 0, 2}, {4, 3, 1, 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(import::PlanBanks(c.presets, c.rowsPerBank), c.banks) << c.what;
}

TEST(GeneralMidiBanksTest, ChannelsStartAsOnAGeneralMidiPlayer) {
    // Rows in program order: programs 0..11 of bank 0, program 3 of bank 8, kits 0 and 8.
    std::vector<PresetNumber> rows;
    for (int program = 0; program < 12; ++program) rows.push_back({program, 0});
    rows.push_back({3, 8});
    rows.push_back({0, 128});
    rows.push_back({8, 128});
    // Channels 13 to 16 have no preset of their own: in turn they take the
    // first rows left (program 9 of bank 0, program 3 of bank 8, kit 8).
    const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 11, 12, 14, 10, 15};
    EXPECT_EQ(import::ChannelsOfRows(rows), expected);
    // Without a drum kit channel 10 goes without, as channels 2 and 3 do
    // until they take the rows left.
    EXPECT_EQ(import::ChannelsOfRows({{0, 0}, {9, 0}, {5, 3}}), (std::vector<int>{1, 2, 3}));
}

}  // namespace
