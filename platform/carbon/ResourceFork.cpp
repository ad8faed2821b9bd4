/*
 * Turns resource-fork bytes into a ForkContents list and back. ParseResourceFork reads the 16-byte
 * header, checks that the data and map ranges lie within the bytes, then walks the type list and
 * each type's reference list through Span windows, with ParseReference fetching each name from the
 * name list and each resource's bytes from the data area. BuildResourceFork groups resources by
 * type, lays out the map header, type list and reference lists in one zeroed vector while data and
 * names grow in separate buffers, then appends the names to the map and places the map after the
 * data, which starts at offset 256.
 */
#include "platform/carbon/ResourceFork.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/carbon/Endian.h"

namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kReservedEnd = 256;      // data starts here in forks the Mac writes
constexpr std::size_t kMapHeaderSize = 28;     // up to and including the name-list offset
constexpr std::size_t kTypeEntrySize = 8;
constexpr std::size_t kRefEntrySize = 12;
constexpr UInt16 kNoName = 0xFFFF;

// A bounds-checked window on the fork's bytes.
struct Span {
    const UInt8* p;
    std::size_t size;
    // Compares length with size - offset only once offset <= size holds, so nothing can overflow;
    // e.g. size 10, offset 8, length 5 fails since 5 > 2.
    bool Has(std::size_t offset, std::size_t length) const {
        return offset <= size && length <= size - offset;
    }
};

bool ParseReference(Span map, Span data, std::size_t nameListOffset, std::size_t refOffset,
                    ResType type, ForkResource& res) {
    if (!map.Has(refOffset, kRefEntrySize)) return false;
    const UInt8* ref = map.p + refOffset;
    res.type = type;
    res.id = static_cast<ResID>(endian::LoadBE16(ref));
    const UInt16 nameOffset = endian::LoadBE16(ref + 2);
    res.attributes = ref[4];
    // The 24-bit data offset counts from the start of the data area, while the name offset counts
    // from the name list inside the map.
    const std::size_t dataOffset = endian::LoadBE24(ref + 5);

    if (nameOffset != kNoName) {
        const std::size_t at = nameListOffset + nameOffset;
        if (!map.Has(at, 1)) return false;
        // Some writers store a name that runs past the map: keep what the map holds.
        const std::size_t length = std::min<std::size_t>(map.p[at], map.size - at - 1);
        res.name = std::string(reinterpret_cast<const char*>(map.p + at + 1), length);
    }
    // The 4-byte length prefix must fit, then the bytes it announces; dataOffset is at most
    // 0xFFFFFF, so adding 4 cannot overflow.
    if (!data.Has(dataOffset, 4)) return false;
    const std::size_t length = endian::LoadBE32(data.p + dataOffset);
    if (!data.Has(dataOffset + 4, length)) return false;
    res.data.assign(data.p + dataOffset + 4, data.p + dataOffset + 4 + length);
    return true;
}

}  // namespace

bool ParseResourceFork(const UInt8* bytes, std::size_t size, ForkContents& out) {
    const Span fork{bytes, size};
    if (!bytes || !fork.Has(0, kHeaderSize)) return false;
    const std::size_t dataOffset = endian::LoadBE32(bytes);
    const std::size_t mapOffset = endian::LoadBE32(bytes + 4);
    const std::size_t dataLength = endian::LoadBE32(bytes + 8);
    const std::size_t mapLength = endian::LoadBE32(bytes + 12);
    if (!fork.Has(dataOffset, dataLength) || !fork.Has(mapOffset, mapLength)) return false;
    // At least 30 map bytes keeps the reads at offsets 22, 24 and 26 inside the map.
    if (mapLength < kMapHeaderSize + 2) return false;

    const Span data{bytes + dataOffset, dataLength};
    const Span map{bytes + mapOffset, mapLength};
    ForkContents contents;
    contents.mapAttributes = endian::LoadBE16(map.p + 22);
    const std::size_t typeListOffset = endian::LoadBE16(map.p + 24);
    const std::size_t nameListOffset = endian::LoadBE16(map.p + 26);
    if (!map.Has(typeListOffset, 2)) return false;
    // The stored count is one less than the number of types: 0xFFFF means none.
    const std::size_t typeCount = (endian::LoadBE16(map.p + typeListOffset) + 1) & 0xFFFF;

    std::set<std::pair<ResType, ResID>> seen;
    for (std::size_t t = 0; t < typeCount; ++t) {
        const std::size_t entry = typeListOffset + 2 + t * kTypeEntrySize;
        if (!map.Has(entry, kTypeEntrySize)) return false;
        const ResType type = endian::LoadBE32(map.p + entry);
        // Reference counts are stored minus one as well, so every listed type has at least one
        // reference.
        const std::size_t refCount = std::size_t(endian::LoadBE16(map.p + entry + 4)) + 1;
        // The reference-list offset counts from the type list; refCount * 12 is at most 786432, so
        // the range check cannot overflow.
        const std::size_t refList = typeListOffset + endian::LoadBE16(map.p + entry + 6);
        if (!map.Has(refList, refCount * kRefEntrySize)) return false;
        for (std::size_t r = 0; r < refCount; ++r) {
            ForkResource res;
            if (!ParseReference(map, data, nameListOffset, refList + r * kRefEntrySize, type, res))
                return false;
            // A second resource with the same type and ID rejects the whole fork.
            if (!seen.insert({res.type, res.id}).second) return false;
            contents.resources.push_back(std::move(res));
        }
    }
    out = std::move(contents);
    return true;
}

std::optional<std::vector<UInt8>> BuildResourceFork(const ForkContents& contents) {
    // Group the resources by type, keeping the order of first appearance.
    std::vector<ResType> types;
    std::map<ResType, std::vector<const ForkResource*>> byType;
    for (const ForkResource& res : contents.resources) {
        auto& list = byType[res.type];
        if (list.empty()) types.push_back(res.type);
        list.push_back(&res);
    }

    std::vector<UInt8> dataBytes;
    std::vector<UInt8> nameBytes;
    const std::size_t typeListSize = 2 + types.size() * kTypeEntrySize;
    const std::size_t refListsSize = contents.resources.size() * kRefEntrySize;
    // Room for the header, type list and reference lists, zero-filled so the next-map handle, file
    // reference and handle placeholders stay zero.
    std::vector<UInt8> map(kMapHeaderSize + typeListSize + refListsSize, 0);

    endian::StoreBE16(&map[22], contents.mapAttributes);
    endian::StoreBE16(&map[24], kMapHeaderSize);
    // With no types, 0 - 1 stored in 16 bits is 0xFFFF, which ParseResourceFork reads as zero
    // types.
    endian::StoreBE16(&map[kMapHeaderSize], static_cast<UInt16>(types.size() - 1));
    std::size_t refAt = kMapHeaderSize + typeListSize;
    for (std::size_t t = 0; t < types.size(); ++t) {
        const auto& list = byType[types[t]];
        UInt8* entry = &map[kMapHeaderSize + 2 + t * kTypeEntrySize];
        endian::StoreBE32(entry, types[t]);
        endian::StoreBE16(entry + 4, static_cast<UInt16>(list.size() - 1));
        // The offset counts from the type list; e.g. one type makes the type list 10 bytes, so the
        // first reference list sits at map offset 38 and is stored as 10.
        endian::StoreBE16(entry + 6, static_cast<UInt16>(refAt - kMapHeaderSize));
        for (const ForkResource* res : list) {
            UInt8* ref = &map[refAt];
            endian::StoreBE16(ref, static_cast<UInt16>(res->id));
            if (res->name) {
                // Name offsets are 16-bit and 0xFFFF means no name, so a name list already 65535
                // bytes long cannot take another name.
                if (res->name->size() > 255 || nameBytes.size() >= kNoName) return std::nullopt;
                endian::StoreBE16(ref + 2, static_cast<UInt16>(nameBytes.size()));
                nameBytes.push_back(static_cast<UInt8>(res->name->size()));
                nameBytes.insert(nameBytes.end(), res->name->begin(), res->name->end());
            } else {
                endian::StoreBE16(ref + 2, kNoName);
            }
            ref[4] = res->attributes;
            // The 24-bit offset must reach this resource's length prefix, and the length itself
            // must fit 32 bits.
            if (dataBytes.size() > 0xFFFFFF || res->data.size() > 0xFFFFFFFFu) return std::nullopt;
            endian::StoreBE24(ref + 5, static_cast<UInt32>(dataBytes.size()));
            UInt8 length[4];
            endian::StoreBE32(length, static_cast<UInt32>(res->data.size()));
            dataBytes.insert(dataBytes.end(), length, length + 4);
            dataBytes.insert(dataBytes.end(), res->data.begin(), res->data.end());
            refAt += kRefEntrySize;
        }
    }
    // The name list starts at the map's current end, and that offset must fit the 16-bit name-list
    // field.
    if (map.size() > 0xFFFF) return std::nullopt;
    endian::StoreBE16(&map[26], static_cast<UInt16>(map.size()));
    map.insert(map.end(), nameBytes.begin(), nameBytes.end());

    // Data starts at 256 and the map follows it; e.g. 10 data bytes put the map at 266.
    const std::size_t mapOffset = kReservedEnd + dataBytes.size();
    if (mapOffset + map.size() > 0xFFFFFFFFu) return std::nullopt;
    UInt8 header[kHeaderSize];
    endian::StoreBE32(header, kReservedEnd);
    endian::StoreBE32(header + 4, static_cast<UInt32>(mapOffset));
    endian::StoreBE32(header + 8, static_cast<UInt32>(dataBytes.size()));
    endian::StoreBE32(header + 12, static_cast<UInt32>(map.size()));
    std::copy(header, header + kHeaderSize, map.begin());  // the map starts with a copy

    std::vector<UInt8> fork(kReservedEnd, 0);
    std::copy(header, header + kHeaderSize, fork.begin());
    fork.insert(fork.end(), dataBytes.begin(), dataBytes.end());
    fork.insert(fork.end(), map.begin(), map.end());
    return fork;
}
