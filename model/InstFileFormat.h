// The instrument file's layout: resource types, IDs and names, the data
// fork's text fields, and the 'FALS' alias entries. Readers here check every
// length against the bytes they have.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/SystemLimits.h"
#include "platform/carbon/MacTypes.h"

namespace instfile {

constexpr OSType kFileType = FourCC("DRIN");
constexpr OSType kCreator = FourCC("Drvu");

constexpr ResType kSampType = FourCC("SAMP");
constexpr ResType kTrackType = FourCC("TRCK");
constexpr ResType kPitchType = FourCC("BASE");
constexpr ResType kPanType = FourCC("PAN ");
constexpr ResType kLevelType = FourCC("LEVL");
constexpr ResType kMinVelType = FourCC("MINV");
constexpr ResType kMaxVelType = FourCC("MAXV");
constexpr ResType kGroupType = FourCC("GROP");
constexpr ResType kLoopType = FourCC("LOOP");
constexpr ResType kLoopOffsetType = FourCC("LOOF");
constexpr ResType kTuningType = FourCC("BEND");
constexpr ResType kEnvelopeType = FourCC("ENVP");
constexpr ResType kFilterType = FourCC("FILT");
constexpr ResType kLFOType = FourCC("LFO ");
constexpr ResType kVelocityModType = FourCC("VMod");
constexpr ResType kBalanceModType = FourCC("BMod");
constexpr ResType kAliasType = FourCC("FALS");

constexpr ResID kTuningID = 129;
constexpr ResID kOldBendID = 128;
constexpr ResID kEnvelopeID = 130;
constexpr ResID kCurvesID = 131;
constexpr ResID kOldEnvelopeID = 128;

constexpr int kMaxNameLength = 63;
// The rows of the file's per-row tables: the envelope and tuning resources
// are this many rows long whatever the instrument holds.
constexpr int kFileRows = 1508;
static_assert(kFileRows == kMaxInstRows, "an instrument's rows are the rows its file's tables hold");
// Enough for every row of a 255-byte name and three 255-byte number fields.
constexpr std::size_t kMaxDataForkBytes = std::size_t(kFileRows) * 4 * 256;
// Enough for every row's entry of a length byte and a 64 KB alias record.
constexpr std::size_t kMaxAliasResourceBytes = std::size_t(kFileRows) * (1 + 65535);

// One row of the data fork: a text field, then three number fields.
struct DataForkRow {
    Str255 name{};
    SInt32 resNum = 0;
    SInt32 loKey = 0;
    SInt32 hiKey = 0;
};

// Reads rows from the data fork's bytes after the count byte.
class DataForkReader {
public:
    DataForkReader(const UInt8* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}
    // False when the bytes end inside the row.
    bool Next(DataForkRow& row);

private:
    bool Text(Str255 out);
    bool Number(SInt32& value);

    const UInt8* mBytes;
    std::size_t mSize;
    std::size_t mOffset = 0;
};

// Appends data-fork fields: a text field is a length byte and the text; a
// number field is a text field holding the decimal number.
void AppendText(std::vector<UInt8>& out, ConstStr255Param text);
void AppendNumber(std::vector<UInt8>& out, SInt32 value);

// One 'FALS' entry: a name-length byte, and an alias record when that byte,
// taken as signed, is 1..127.
struct AliasEntry {
    const UInt8* alias = nullptr;  // null: no alias for this row
    std::size_t aliasSize = 0;
};

class AliasWalker {
public:
    enum Result { kEntry, kEnd, kBad };
    AliasWalker(const UInt8* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}
    // kBad when an alias record's size does not fit the bytes or its fields are damaged.
    Result Next(AliasEntry& entry);

private:
    const UInt8* mBytes;
    std::size_t mSize;
    std::size_t mOffset = 0;
};

}  // namespace instfile
