/*
 * Reads and writes version 2 alias records. ParseAliasRecord first has CheckedRecordSize vouch for
 * the fixed part, copies its big-endian fields into AliasFields, then walks the tagged extras up
 * to the record's own size and keeps the parent name, POSIX path, mount point and the UTF-16 name,
 * which it decodes to UTF-8. IsWellFormedAliasRecord runs the same checks and walk but keeps
 * nothing. BuildAliasRecord works the other way: it writes the fixed part, the parent-name, path
 * and mount-point extras that are present, and the closing tag, and only then stores the total
 * size at offset 4.
 */
#include "platform/carbon/AliasRecord.h"

#include <cstring>

#include "platform/carbon/Endian.h"

namespace {

constexpr SInt16 kVersion2 = 2;
// Each name field is a length byte plus its text, so a length must stay below the field size: at
// most 27 bytes for the volume and 63 for the file.
constexpr std::size_t kVolumeNameField = 28;  // Str27
constexpr std::size_t kFileNameField = 64;    // Str63

// A name field whose length CheckedRecordSize has checked.
std::string PascalText(const UInt8* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Writes no terminator; the rest of the field keeps the zeros BuildAliasRecord filled in, after it
// has checked that the text fits.
void StorePascal(UInt8* p, const std::string& text) {
    p[0] = UInt8(text.size());
    std::memcpy(p + 1, text.data(), text.size());
}

// Encodes one code point in one to four bytes; for example 0xE9 becomes 0xC3 0xA9.
void AppendUTF8(std::string& out, UInt32 c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Tag 14: a count of UTF-16 units, then the units, big-endian.
std::optional<std::string> DecodeUnicodeName(const UInt8* p, std::size_t length) {
    if (length < 2) return std::nullopt;
    const std::size_t units = endian::LoadBE16(p);
    // The check at 283 keeps length - 2 from wrapping; a length of 6 allows at most 2 units.
    if (units * 2 > length - 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        UInt32 c = endian::LoadBE16(p + 2 + 2 * i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const UInt32 low = endian::LoadBE16(p + 2 + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example, 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
                // and both units are consumed.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Catches a high surrogate with no low one after it, and a low one on its own.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate
        AppendUTF8(out, c);
    }
    return out;
}

// Walks the tagged extras of a record that ends at end, calling visit(tag,
// data, length) for each; false when one runs past the record or the list is
// not closed by tag -1.
template <class Visit>
bool WalkExtras(const UInt8* p, std::size_t end, Visit visit) {
    // Starts straight after the fixed part; CheckedRecordSize guarantees end is at least this far,
    // so at never exceeds end.
    std::size_t at = kAliasFixedSize;
    while (true) {
        if (end - at < 4) return false;  // not closed by tag -1
        const SInt16 tag = SInt16(endian::LoadBE16(p + at));
        const std::size_t length = endian::LoadBE16(p + at + 2);
        at += 4;
        // The end tag's length is not read.
        if (tag == kAliasTagEnd) return true;
        if (length > end - at) return false;
        visit(tag, p + at, length);
        // Data is padded to an even length: a length of 5 advances 6. Only that pad byte can pass
        // end, since 314 has already bounded length.
        at += length + (length & 1);
        if (at > end) return false;
    }
}

// The record's own size when its fixed part holds together (size, version,
// the lengths of its two names); 0 when it does not.
std::size_t CheckedRecordSize(const UInt8* p, std::size_t size) {
    if (!p || size < kAliasFixedSize) return 0;
    const std::size_t recordSize = endian::LoadBE16(p + 4);
    // The declared size must lie within the bytes held. Later reads are bounded by it, so any
    // bytes after the record are ignored.
    if (recordSize < kAliasFixedSize || recordSize > size) return 0;
    if (SInt16(endian::LoadBE16(p + 6)) != kVersion2) return 0;
    // Offsets 10 and 50 hold the two names' length bytes. Bounding them here lets PascalText read
    // without any further check.
    if (p[10] >= kVolumeNameField || p[50] >= kFileNameField) return 0;
    return recordSize;
}

void AppendExtra(std::vector<UInt8>& bytes, SInt16 tag, const std::string& text) {
    UInt8 head[4];
    endian::StoreBE16(head, UInt16(tag));
    endian::StoreBE16(head + 2, UInt16(text.size()));
    bytes.insert(bytes.end(), head, head + 4);
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (text.size() & 1) bytes.push_back(0);
}

}  // namespace

// With mount point "/mnt/disk" and path "/Docs/a", the result is "/mnt/disk/Docs/a". A missing,
// relative or root mount point leaves the path as it is.
std::optional<std::string> AliasFields::AbsolutePath() const {
    if (!posixPath || posixPath->empty() || (*posixPath)[0] != '/') return std::nullopt;
    if (posixPath->find('\0') != std::string::npos) return std::nullopt;
    if (mountPoint && mountPoint->find('\0') != std::string::npos) return std::nullopt;
    if (!mountPoint || mountPoint->empty() || (*mountPoint)[0] != '/' || *mountPoint == "/")
        return *posixPath;
    return *mountPoint + *posixPath;
}

bool ParseAliasRecord(const UInt8* p, std::size_t size, AliasFields& out) {
    const std::size_t recordSize = CheckedRecordSize(p, size);
    if (recordSize == 0) return false;

    // Parses into a local copy, so out is left untouched when the extras fail.
    AliasFields fields;
    fields.userType = endian::LoadBE32(p);
    fields.kind = SInt16(endian::LoadBE16(p + 8));
    fields.volumeName = PascalText(p + 10);
    fields.volumeDate = endian::LoadBE32(p + 38);
    fields.fsType = endian::LoadBE16(p + 42);
    fields.diskType = endian::LoadBE16(p + 44);
    fields.parentDirID = endian::LoadBE32(p + 46);
    fields.fileName = PascalText(p + 50);
    fields.fileNumber = endian::LoadBE32(p + 114);
    fields.fileDate = endian::LoadBE32(p + 118);
    fields.fileType = endian::LoadBE32(p + 122);
    fields.creator = endian::LoadBE32(p + 126);
    fields.levelsFrom = SInt16(endian::LoadBE16(p + 130));
    fields.levelsTo = SInt16(endian::LoadBE16(p + 132));
    fields.volumeAttributes = endian::LoadBE32(p + 134);
    fields.fsID = endian::LoadBE16(p + 138);
    const bool closed = WalkExtras(p, recordSize, [&](SInt16 tag, const UInt8* data, std::size_t length) {
        const auto text = [&] { return std::string(reinterpret_cast<const char*>(data), length); };
        switch (tag) {
            // When a tag repeats, the later extra overwrites the earlier one.
            case kAliasTagParentName: fields.parentName = text(); break;
            case kAliasTagPosixPath: fields.posixPath = text(); break;
            case kAliasTagMountPoint: fields.mountPoint = text(); break;
            // Malformed UTF-16 data yields nullopt, and TargetName then falls back to the fixed
            // part's name.
            case kAliasTagUnicodeName: fields.unicodeName = DecodeUnicodeName(data, length); break;
            default: break;  // extras we do not use are skipped by their length
        }
    });
    if (!closed) return false;
    out = std::move(fields);
    return true;
}

bool IsWellFormedAliasRecord(const UInt8* p, std::size_t size) {
    const std::size_t recordSize = CheckedRecordSize(p, size);
    return recordSize != 0 && WalkExtras(p, recordSize, [](SInt16, const UInt8*, std::size_t) {});
}

std::optional<std::vector<UInt8>> BuildAliasRecord(const AliasFields& f) {
    if (f.volumeName.size() >= kVolumeNameField || f.fileName.size() >= kFileNameField)
        return std::nullopt;
    // The buffer starts zero-filled, so the reserved bytes and the unused name bytes are zero. The
    // size at offset 4 also stays zero until 425 fills it in.
    std::vector<UInt8> bytes(kAliasFixedSize, 0);
    UInt8* p = bytes.data();
    endian::StoreBE32(p, f.userType);
    endian::StoreBE16(p + 6, UInt16(kVersion2));
    endian::StoreBE16(p + 8, UInt16(f.kind));
    StorePascal(p + 10, f.volumeName);
    endian::StoreBE32(p + 38, f.volumeDate);
    endian::StoreBE16(p + 42, f.fsType);
    endian::StoreBE16(p + 44, f.diskType);
    endian::StoreBE32(p + 46, f.parentDirID);
    StorePascal(p + 50, f.fileName);
    endian::StoreBE32(p + 114, f.fileNumber);
    endian::StoreBE32(p + 118, f.fileDate);
    endian::StoreBE32(p + 122, f.fileType);
    endian::StoreBE32(p + 126, f.creator);
    endian::StoreBE16(p + 130, UInt16(f.levelsFrom));
    endian::StoreBE16(p + 132, UInt16(f.levelsTo));
    endian::StoreBE32(p + 134, f.volumeAttributes);
    endian::StoreBE16(p + 138, f.fsID);

    // Only these three extras are written, and in this order; a unicodeName is not stored.
    for (const auto& [tag, text] : {std::pair{kAliasTagParentName, f.parentName},
                                    std::pair{kAliasTagPosixPath, f.posixPath},
                                    std::pair{kAliasTagMountPoint, f.mountPoint}}) {
        if (!text) continue;
        if (text->size() > 0xFFFF) return std::nullopt;
        AppendExtra(bytes, tag, *text);
    }
    AppendExtra(bytes, kAliasTagEnd, "");
    // The total has to fit the 16-bit size field. Each extra is capped alone at 420, but their sum
    // is not, so it is checked again here.
    if (bytes.size() > 0xFFFF) return std::nullopt;
    endian::StoreBE16(bytes.data() + 4, UInt16(bytes.size()));
    return bytes;
}
