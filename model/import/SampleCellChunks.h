// The chunks of a SampleCell instrument file ('SCin', 'SCsi') as the import
// reads them: sample files ('FILA' aliases or 'FILP' paths), sample regions
// ('KeyS'), keygroups with their velocity zones ('KeyP') and the general
// parameters ('GenP'); and the instrument rows the keygroups make.
//
// Every parser takes a chunk's data (after its 8-byte header) and checks each
// count, record size and index against the bytes it has: a chunk shorter than
// its counts is refused as a whole. At most as many files, regions and rows are taken as an instrument has rows.
#pragma once

#include <vector>

#include "engine/SystemLimits.h"
#include "platform/carbon/MacTypes.h"

namespace samplecell {

constexpr int kMaxEntries = kMaxInstRows;

struct FileAlias {
    std::vector<UInt8> record;  // an Alias Manager record, checked against its bytes
};

struct FilePath {
    Str255 volume{};
    SInt32 folderID = 0;
    Str255 name{};
};

struct Region {
    SInt32 fileIndex = 0;
    SInt32 reference = 0;
    SInt16 channel = 1;  // 1 left, 2 right
    SInt32 start = 0;
    SInt32 end = 0;
    Str255 name{};       // empty: the source file's name
    SInt32 startOffset = 0;
    SInt16 fineTuning = 63;
    SInt16 loop = 0;
};

struct VelocityZone {
    SInt32 left = -1;   // region index, -1 none
    SInt32 right = -1;
    SInt16 lowestVelocity = 0;  // sixteenths, 0..16
    SInt16 level = 0;
    SInt16 rootKey = 60;
};

struct Keygroup {
    SInt16 topKey = 128;  // 128: not used
    SInt16 pan = 0;       // -99 .. 99
    std::vector<VelocityZone> zones;
};

struct General {
    SInt16 words[30]{};
};

bool ParseFILA(const UInt8* data, UInt32 size, std::vector<FileAlias>* files);
bool ParseFILP(const UInt8* data, UInt32 size, std::vector<FilePath>* files);
bool ParseKeyS(const UInt8* data, UInt32 size, std::vector<Region>* regions);
bool ParseKeyP(const UInt8* data, UInt32 size, std::vector<Keygroup>* keygroups);
bool ParseGenP(const UInt8* data, UInt32 size, General* general);

// One instrument row to be: a region (or a stereo pair, by its left region).
struct RowPlan {
    SInt32 region = 0;
    bool stereo = false;
    SInt16 keyLow = 1, keyHigh = 127;
    SInt16 velocityLow = 1, velocityHigh = 127;
    SInt16 pan = 0;  // -99 .. 99
    SInt16 level = 0;
    SInt16 rootKey = 60;
    SInt32 keygroup = 0;
};

// The rows of the keygroups in order (at most kMaxEntries), with their key and
// velocity ranges. False when a zone names a region that was not read.
bool PlanRows(const std::vector<Region>& regions, const std::vector<Keygroup>& keygroups,
              std::vector<RowPlan>* rows);

// The instrument tuning of 'GenP' in cents: (octaves x 12 + semitones) x 100 + cents.
SInt32 GeneralTuning(const General& general);

}  // namespace samplecell
