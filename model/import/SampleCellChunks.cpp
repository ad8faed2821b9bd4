/*
 * Parses the big-endian chunks of a SampleCell instrument (file aliases, file paths, regions,
 * keygroups and general words) into the header's structs, and PlanRows turns the regions and
 * keygroups into row plans. Every parser reads through a Fields cursor that fails for good on any
 * overrun, so a final Good check covers every read. The file and region lists are capped at
 * kMaxEntries entries. PlanRows uses RankInt's order to give each row its velocity and key ranges
 * from its neighbours.
 */
#include "model/import/SampleCellChunks.h"

#include <cmath>
#include <cstring>

#include "foundation/utilities/NumericUtils.h"
#include "platform/carbon/Endian.h"

namespace samplecell {

namespace {

// Reads big-endian fields from a chunk's bytes; any read past the end fails
// the reader for good, so a parser checks once at its end.
class Fields {
public:
    Fields(const UInt8* data, UInt32 size) : mData(data), mSize(size) {}
    // Also false once any read has failed, so every later read fails too; mPos is 64-bit, so
    // adding a 32-bit size cannot wrap.
    bool Has(UInt64 bytes) const { return mGood && mPos + bytes <= mSize; }
    void Skip(UInt64 bytes) { Take(bytes); }
    // A failed read yields 0 and leaves the position where it was.
    SInt32 S32() { const UInt8* p = Take(4); return p ? SInt32(endian::LoadBE32(p)) : 0; }
    SInt16 S16() { const UInt8* p = Take(2); return p ? SInt16(endian::LoadBE16(p)) : 0; }
    // A length byte and its text in a field of fieldSize bytes.
    void Text(UInt32 fieldSize, Str255 out) {
        const UInt8* p = Take(fieldSize);
        out[0] = 0;
        if (p == nullptr) return;
        // The length byte is clamped so the text stays inside its field: a length of 40 in a
        // 28-byte field gives 27 bytes.
        const UInt8 length = p[0] < fieldSize ? p[0] : UInt8(fieldSize - 1);
        out[0] = length;
        std::memcpy(out + 1, p + 1, length);
    }
    const UInt8* Take(UInt64 bytes) {
        if (!Has(bytes)) {
            mGood = false;
            return nullptr;
        }
        const UInt8* p = mData + mPos;
        mPos += bytes;
        return p;
    }
    UInt64 Position() const { return mPos; }
    bool Good() const { return mGood; }

private:
    const UInt8* mData;
    UInt32 mSize;
    UInt64 mPos = 0;
    bool mGood = true;
};

int Limited(SInt32 count) { return count < kMaxEntries ? count : kMaxEntries; }

}  // namespace

// Layout: a 4-byte count, then for each entry a 4-byte size and that many bytes of alias record,
// copied out. Entries past kMaxEntries are left unread.
bool ParseFILA(const UInt8* data, UInt32 size, std::vector<FileAlias>* files) {
    Fields in(data, size);
    const SInt32 count = in.S32();
    if (!in.Good() || count < 0) return false;
    // The output is cleared only once the count has been read, so a chunk too short for it leaves
    // files untouched.
    files->clear();
    for (SInt32 i = 0; i < Limited(count); ++i) {
        const SInt32 aliasSize = in.S32();
        if (aliasSize < 0) return false;
        const UInt8* record = in.Take(UInt32(aliasSize));
        if (record == nullptr) return false;
        files->push_back(FileAlias{std::vector<UInt8>(record, record + aliasSize)});
    }
    return in.Good();
}

bool ParseFILP(const UInt8* data, UInt32 size, std::vector<FilePath>* files) {
    constexpr SInt32 kSmallestRecord = 68;
    Fields in(data, size);
    const SInt32 count = in.S32();
    const SInt32 recordSize = in.S32();
    // A record must hold at least 68 bytes: 28 of volume text, 4 of folder ID, 32 of name and 4
    // skipped. The remainder of a larger record is skipped.
    if (!in.Good() || count < 0 || recordSize < kSmallestRecord) return false;
    files->clear();
    for (SInt32 i = 0; i < Limited(count); ++i) {
        // Checking the whole record first means a short last record fails rather than yielding a
        // partial entry.
        if (!in.Has(UInt32(recordSize))) return false;
        FilePath f;
        in.Text(28, f.volume);
        f.folderID = in.S32();
        in.Text(32, f.name);
        in.Skip(4 + UInt32(recordSize - kSmallestRecord));
        files->push_back(f);
    }
    return in.Good();
}

bool ParseKeyS(const UInt8* data, UInt32 size, std::vector<Region>* regions) {
    constexpr SInt32 kSmallestRecord = 64;
    Fields in(data, size);
    const SInt32 count = in.S32();
    const SInt32 recordSize = in.S32();
    in.Skip(4);
    // Each record's fields take 58 bytes, and the 6 bytes skipped after them make up the smallest
    // record of 64.
    if (!in.Good() || count < 0 || recordSize < kSmallestRecord) return false;
    regions->clear();
    for (SInt32 i = 0; i < Limited(count); ++i) {
        if (!in.Has(UInt32(recordSize))) return false;
        Region r;
        r.fileIndex = in.S32();
        r.reference = in.S32();
        r.channel = in.S16();
        r.start = in.S32();
        r.end = in.S32();
        in.Text(32, r.name);
        r.startOffset = in.S32();
        r.fineTuning = in.S16();
        r.loop = in.S16();
        in.Skip(6 + UInt32(recordSize - kSmallestRecord));
        regions->push_back(r);
    }
    return in.Good();
}

bool ParseKeyP(const UInt8* data, UInt32 size, std::vector<Keygroup>* keygroups) {
    constexpr UInt32 kZoneBytes = 18;
    Fields in(data, size);
    const SInt16 count = in.S16();
    in.Skip(4);
    if (!in.Good() || count < 0) return false;
    keygroups->clear();
    for (SInt16 k = 0; k < count; ++k) {
        Keygroup group;
        group.topKey = in.S16();
        group.pan = in.S16();
        const SInt16 zones = in.S16();
        // The whole zone list, 18 bytes a zone, must be present before any zone is read.
        if (!in.Good() || zones < 0 || !in.Has(UInt64(zones) * kZoneBytes)) return false;
        for (SInt16 z = 0; z < zones; ++z) {
            VelocityZone zone;
            zone.left = in.S32();
            zone.right = in.S32();
            zone.lowestVelocity = in.S16();
            zone.level = in.S16();
            in.Skip(4);
            zone.rootKey = in.S16();
            group.zones.push_back(zone);
        }
        keygroups->push_back(std::move(group));
    }
    return in.Good();
}

bool ParseGenP(const UInt8* data, UInt32 size, General* general) {
    constexpr UInt32 kWordsUsed = 28;  // up to word 27, the velocity amplitude modulation
    Fields in(data, size);
    // At least 28 words are needed. Up to 30 are read, and words the chunk lacks keep the values
    // general already held.
    if (!in.Has(kWordsUsed * 2)) return false;
    for (UInt32 w = 0; w < 30 && in.Has(2); ++w) general->words[w] = in.S16();
    return true;
}

SInt32 GeneralTuning(const General& general) {
    // Word 4 is worth twelve of word 5, which is worth a hundred of word 6: words 1, 2 and 3 give
    // (12 + 2) * 100 + 3 = 1403.
    return (SInt32(general.words[4]) * 12 + general.words[5]) * 100 + general.words[6];
}

namespace {

// A left region on channel 1 and a right one on channel 2 that share file, reference, span, start
// offset and loop form one stereo row.
bool IsPair(const Region& left, const Region& right) {
    return left.fileIndex == right.fileIndex && left.reference == right.reference && left.channel == 1 &&
           right.channel == 2 && left.start == right.start && left.end == right.end &&
           left.startOffset == right.startOffset && left.loop == right.loop;
}

// lowest velocity in sixteenths to 1..127, halves away from zero.
SInt16 Velocity(SInt16 sixteenths) {
    // 8 sixteenths gives 63.5, rounded to 64; 0 gives 0, raised to 1.
    const long v = std::lround(double(sixteenths) / 16.0 * 127.0);
    return SInt16(v < 1 ? 1 : v > 127 ? 127 : v);
}

// Position of the first value equal to v in values ranked highest first.
SInt32 RankedAt(const std::vector<SInt32>& values, const std::vector<SInt32>& order, SInt32 v) {
    for (size_t p = 0; p < order.size(); ++p) {
        if (values[size_t(order[p])] == v) return SInt32(p);
    }
    // A value that is not found gives position 0.
    return 0;
}

std::vector<SInt32> RankedOrder(const std::vector<SInt32>& values) {
    std::vector<SInt32> order(values.size());
    std::vector<UInt8> flags(values.size());
    // Empty input skips RankInt and gives an empty order.
    if (!values.empty()) RankInt(values.data(), SInt32(values.size()), order.data(), flags.data());
    return order;
}

}  // namespace

bool PlanRows(const std::vector<Region>& regions, const std::vector<Keygroup>& keygroups,
              std::vector<RowPlan>* rows) {
    rows->clear();
    // -1 means no region; any other index must be in range, or the whole plan fails.
    auto known = [&](SInt32 region) { return region == -1 || (region >= 0 && size_t(region) < regions.size()); };

    std::vector<SInt32> topKeys;
    for (const Keygroup& g : keygroups) topKeys.push_back(g.topKey);
    const std::vector<SInt32> keyOrder = RankedOrder(topKeys);

    for (size_t k = 0; k < keygroups.size(); ++k) {
        const Keygroup& group = keygroups[k];
        // Keygroups with top key 128 give no rows, though their key still joins the ranking.
        if (group.topKey == 128) continue;
        const size_t firstRow = rows->size();
        std::vector<SInt32> velocities;
        for (const VelocityZone& zone : group.zones) {
            if (!known(zone.left) || !known(zone.right)) return false;
            const SInt16 velocity = Velocity(zone.lowestVelocity);
            velocities.push_back(velocity);
            RowPlan plan;
            plan.velocityLow = velocity;
            plan.level = zone.level;
            plan.rootKey = zone.rootKey;
            plan.keygroup = SInt32(k);
            plan.keyHigh = group.topKey;
            auto add = [&](SInt32 region, bool stereo, SInt16 pan) {
                // Rows stop at kMaxEntries; later zones still add their velocities to the ranking.
                if (rows->size() >= size_t(kMaxEntries)) return;
                plan.region = region;
                plan.stereo = stereo;
                plan.pan = pan;
                rows->push_back(plan);
            };
            const bool hasLeft = zone.left != -1, hasRight = zone.right != -1;
            if (hasLeft && hasRight && IsPair(regions[size_t(zone.left)], regions[size_t(zone.right)])) {
                add(zone.left, true, group.pan);
                continue;
            }
            // Two unpaired regions become two mono rows panned -99 and 99; a lone region takes the
            // group's pan.
            if (hasLeft) add(zone.left, false, hasRight ? SInt16(-99) : group.pan);
            if (hasRight) add(zone.right, false, hasLeft ? SInt16(99) : group.pan);
        }
        // Each row's velocities reach up to the next louder zone of its keygroup.
        const std::vector<SInt32> velocityOrder = RankedOrder(velocities);
        for (size_t r = firstRow; r < rows->size(); ++r) {
            RowPlan& plan = (*rows)[r];
            const SInt32 p = RankedAt(velocities, velocityOrder, plan.velocityLow);
            // With zones starting at 1, 64 and 100, the rows cover 1..63, 64..99 and 100..127;
            // both rows of an unpaired zone share its range.
            plan.velocityHigh = SInt16(p == 0 ? 127 : velocities[size_t(velocityOrder[size_t(p - 1)])] - 1);
            // Keys reach down to the next lower keygroup's top key.
            const SInt32 q = RankedAt(topKeys, keyOrder, group.topKey);
            // The lowest-ranked keygroup reaches down to key 1: top keys 48 and 72 give the ranges
            // 1..48 and 49..72.
            plan.keyLow = SInt16(size_t(q) + 1 >= keyOrder.size() ? 1 : topKeys[size_t(keyOrder[size_t(q + 1)])] + 1);
        }
    }
    return true;
}

}  // namespace samplecell
