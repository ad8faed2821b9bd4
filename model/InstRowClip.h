// One instrument row as a whole (what sorting and the clipboard move), and its
// 128-byte clipboard record of scrap type 'DRIN'. The record is in the
// machine's own byte order; it is not meant to travel between machines.
#pragma once

#include <cstddef>
#include <vector>

#include "model/InstRecords.h"
#include "platform/carbon/Files.h"

struct InstRow {
    SInt16 resNum = 0;     // -1 AIFF, -2 SDII, -3 WAVE, 0 none, >0 'snd ' ID
    SInt16 loKey = 0;
    SInt16 hiKey = 0;
    SInt8 pitch = -1;      // root key; 0 the sample's own; -1 empty
    SInt8 pan = -1;
    SInt8 minVel = -1;
    SInt8 maxVel = -1;
    SInt8 group = 0;
    SInt8 level = -1;
    FSSpec file;           // empty name: no file
    // The alias record file was read with (FileAliasEntries.h); it moves
    // with the row but is no part of the clipboard record.
    std::vector<UInt8> fileReference;
    TimeEnvelope envelope;
    SInt32 tuning = 0;     // cents
    SInt32 loopStart = 0;  // offsets added to the sample's own loop
    SInt32 loopEnd = 0;
    UInt8 loopOn = 1;
};

constexpr OSType kInstClipType = FourCC("DRIN");
constexpr std::size_t kInstClipSize = 128;

void EncodeInstRowClip(const InstRow& row, UInt8 out[kInstClipSize]);
void DecodeInstRowClip(const UInt8 in[kInstClipSize], InstRow& row);
