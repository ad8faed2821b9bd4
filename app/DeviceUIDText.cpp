/*
 * Converts the output device's unique ID between a CFString and big-endian UTF-16 bytes that begin
 * with a byte-order mark. Both directions go through UTF-8 and use small local encoders and
 * decoders for code points. Writing goes from UTF-8 to code points to UTF-16 units with surrogate
 * pairs. Reading detects the byte-order mark, joins surrogate pairs, and rebuilds UTF-8 for the
 * CFString, returning an empty result or null on any malformed input.
 */
#include "app/DeviceUIDText.h"

#include <string>

namespace {

// Appends one code point as UTF-8.
void AppendUTF8(std::string& out, UInt32 cp) {
    // Chooses 1 to 4 bytes by range; for example, 0xE9 becomes C3 A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUnitBE(std::vector<UInt8>& out, UInt32 unit) {
    out.push_back(static_cast<UInt8>(unit >> 8));
    out.push_back(static_cast<UInt8>(unit & 0xFF));
}

// Decodes valid UTF-8 (as the platform string holds it) into code points; false on a bad sequence.
bool NextCodePoint(const std::string& s, std::size_t& i, UInt32& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<UInt8>(s[k]); };
    const UInt8 lead = byte(i);
    // The lead byte's high bits give the count of continuation bytes: 110xxxxx means 1, 1110xxxx
    // means 2 and 11110xxx means 3. Any other lead, including a stray continuation byte, gives -1.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    // Rejects a sequence whose continuation bytes would run past the end of the string.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For C3 A9 this gives 0x03, and
    // then (0x03 << 6) | 0x29 = 0xE9.
    cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const UInt8 next = byte(i + k);
        if ((next & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    i += 1 + extra;
    return cp <= 0x10FFFF;
}

}  // namespace

std::vector<UInt8> DeviceUIDToExternal(CFStringRef uid) {
    std::vector<UInt8> out;
    if (uid == nullptr) return out;
    // One extra byte for the terminating NUL that CFStringGetCString writes.
    const CFIndex room = CFStringGetMaximumSizeForEncoding(CFStringGetLength(uid), kCFStringEncodingUTF8) + 1;
    std::string utf8(static_cast<std::size_t>(room), '\0');
    if (!CFStringGetCString(uid, utf8.data(), room, kCFStringEncodingUTF8)) return out;
    // Cuts the buffer back to the text before the first NUL.
    utf8.resize(std::char_traits<char>::length(utf8.c_str()));
    // The big-endian byte-order mark comes first, before any unit.
    out = {0xFE, 0xFF};
    for (std::size_t i = 0; i < utf8.size();) {
        UInt32 cp = 0;
        if (!NextCodePoint(utf8, i, cp)) return {};
        // Split into a surrogate pair: for U+1F600, subtracting 0x10000 gives 0xF600, so the units
        // are D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            AppendUnitBE(out, 0xD800 | (cp >> 10));
            AppendUnitBE(out, 0xDC00 | (cp & 0x3FF));
        } else {
            AppendUnitBE(out, cp);
        }
    }
    return out;
}

CFStringRef DeviceUIDFromExternal(const UInt8* bytes, std::size_t size) {
    // UTF-16 needs whole 2-byte units, so an odd size fails at once.
    if (bytes == nullptr || size % 2 != 0) return nullptr;
    bool bigEndian = true;
    std::size_t i = 0;
    // FF FE marks little-endian and FE FF big-endian; both are skipped, and with no mark the bytes
    // are read as big-endian.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bigEndian = false;
        i = 2;
    } else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        i = 2;
    }
    const auto unitAt = [&](std::size_t k) -> UInt32 {
        return bigEndian ? (UInt32(bytes[k]) << 8) | bytes[k + 1] : (UInt32(bytes[k + 1]) << 8) | bytes[k];
    };
    std::string utf8;
    while (i < size) {
        UInt32 unit = unitAt(i);
        i += 2;
        // A low surrogate that arrives first cannot begin a character.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return nullptr;  // a low half without its high half
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i >= size) return nullptr;
            const UInt32 low = unitAt(i);
            if (low < 0xDC00 || low > 0xDFFF) return nullptr;
            i += 2;
            // Joins the pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        // A NUL would end the C string early, so such text is refused.
        if (unit == 0) return nullptr;  // the text could not pass through C strings
        AppendUTF8(utf8, unit);
    }
    // A byte-order mark alone, or no bytes at all, gives null, not an empty string.
    if (utf8.empty()) return nullptr;
    return CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
}
