// One bank row as a whole (what sorting and the clipboard move), its values
// meaning "none", and the test that decides whether the row is loaded.
#pragma once

#include <vector>

#include "engine/SystemLimits.h"
#include "platform/carbon/Files.h"

constexpr int kBankMaxRows = kSlots;  // each row is loaded into its own engine slot
constexpr int kBankNewRows = 16;

constexpr SInt8 kBankNoLevel = -1;
constexpr SInt8 kBankNoPan = -1;
constexpr SInt8 kBankNoTranspose = static_cast<SInt8>(129);  // the byte 129 (-127)

struct BankRow {
    SInt32 channel = 0;                 // 0 none, 1..16
    UInt8 output = 0;                   // 0 none, 1..4 stereo output pair
    SInt8 pan = kBankNoPan;             // 0..127, 64 centre
    SInt8 transpose = kBankNoTranspose; // -120..120 semitones
    SInt8 level = kBankNoLevel;         // 0..127
    FSSpec file;                        // empty name: no instrument
    UInt8 patch = 0;                    // 0 none, else MIDI program + 1
    UInt8 bank = 0;                     // 0 none, else MIDI bank + 1
    // The alias record the row's file was read with ('FALS'), empty when none:
    // written again as it was should no alias be made of the file when the
    // bank is saved (FileAliasEntries.h). Any other file for the row forgets it.
    std::vector<UInt8> fileReference;
};

// Sets the row's file; another file than before forgets the row's reference.
void SetBankRowFile(BankRow& row, const FSSpec& file);

// True when every value lies in its range and the row names a file.
bool IsValidBankRow(const BankRow& row);
