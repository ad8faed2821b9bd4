/*
 * Implements immutable CF strings that keep their text as validated UTF-8 inside a cf::String
 * object. Bytes coming in are decoded from UTF-16, UTF-8, ASCII or Latin-1 into UTF-8 by
 * DecodeBytes, and text going out is re-encoded by EncodeUTF16 or EncodeText, all built on
 * SequenceLength, DecodeAt and AppendUTF8. Lengths are counted in UTF-16 units by walking the code
 * points. Constant strings are interned in a mutex-guarded map, so one text always maps to one
 * immortal object, and that map frees them when static objects are destroyed.
 */
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "CFObject.h"
#include "CFStringInternal.h"

namespace cf {

class String final : public Object {
public:
    explicit String(std::string utf8) : Object(kStringTypeID, OperationsOf<String>()), mText(std::move(utf8)) {}
    const std::string& Text() const { return mText; }
    // Equality and hashing both use the UTF-8 bytes, so equal texts hash alike.
    bool EqualTo(const String& other) const { return mText == other.mText; }
    CFHashCode HashValue() const { return std::hash<std::string>{}(mText); }

private:
    std::string mText;
};

namespace {


// Bytes of one UTF-8 sequence starting with `lead`, or 0 for a bad lead byte.
std::size_t SequenceLength(unsigned char lead) {
    // Lead bytes 0x80–0xC1 (continuations and overlong two-byte starts) and 0xF5 and above return
    // 0; 0xC3, for example, returns 2.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes the code point at `i` (the text is known to be valid UTF-8).
char32_t DecodeAt(const std::string& s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    std::size_t n = SequenceLength(b(i));
    // The lead byte keeps its payload bits and each continuation adds six: C3 A9 gives (0x03 << 6)
    // | 0x29 = 0xE9.
    char32_t c = n == 1 ? b(i) : n == 2 ? (b(i) & 0x1F) : n == 3 ? (b(i) & 0x0F) : (b(i) & 0x07);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (b(i + k) & 0x3F);
    i += n;
    return c;
}

// Assumes c is at most U+10FFFF; 0xE9 becomes 0xC0|0x03 and 0x80|0x29, the bytes C3 A9.
void AppendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 as UTF-8: a byte-order mark decides the order, else big-endian for
// an external representation and this machine's order otherwise.
bool DecodeUTF16(const unsigned char* bytes, std::size_t length, bool external, std::string& out) {
    // An odd byte count cannot be whole UTF-16 units and is refused.
    if (length % 2 != 0) return false;
    bool bigEndian = external || std::endian::native == std::endian::big;
    std::size_t i = 0;
    // A byte-order mark overrides both defaults and is skipped, so it never reaches the text.
    if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        bigEndian = bytes[0] == 0xFE;
        i = 2;
    }
    const auto unit = [&](std::size_t k) -> char32_t {
        return bigEndian ? char32_t(bytes[k] << 8 | bytes[k + 1]) : char32_t(bytes[k + 1] << 8 | bytes[k]);
    };
    out.clear();
    while (i < length) {
        char32_t c = unit(i);
        i += 2;
        if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low half alone
        // A high surrogate must be followed by a low one: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i >= length || unit(i) < 0xDC00 || unit(i) > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i) - 0xDC00);
            i += 2;
        }
        AppendUTF8(out, c);
    }
    return true;
}

// A byte-order mark and the text as UTF-16 in this machine's order.
std::string EncodeUTF16(const std::string& text) {
    std::string out;
    const auto put = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if constexpr (std::endian::native == std::endian::big) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    };
    // The mark is written in the same native order as the text, so a reader can tell the order.
    put(0xFEFF);
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = DecodeAt(text, i);
        // Code points above the BMP are split back into a pair: U+1F600 gives 0xF600, then
        // 0xD800|0x3D and 0xDC00|0x200.
        if (c >= 0x10000) {
            put(0xD800 | ((c - 0x10000) >> 10));
            put(0xDC00 | ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// The text as UTF-8, or false when the bytes are not valid in the encoding.
bool DecodeBytes(const unsigned char* bytes, std::size_t length, CFStringEncoding encoding, bool external,
                 std::string& out) {
    switch (encoding) {
    case kCFStringEncodingUnicode: return DecodeUTF16(bytes, length, external, out);
    case kCFStringEncodingUTF8:
        if (!IsValidUTF8(bytes, length)) return false;
        out.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    case kCFStringEncodingASCII:
        for (std::size_t i = 0; i < length; ++i)
            if (bytes[i] >= 0x80) return false;
        out.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    // Every Latin-1 byte is its own code point, so this case never fails; 0xE9 becomes C3 A9.
    case kCFStringEncodingISOLatin1:
        out.clear();
        for (std::size_t i = 0; i < length; ++i) AppendUTF8(out, bytes[i]);
        return true;
    default:
        return false;
    }
}

// The text in a one-byte or UTF-8 encoding, or false when a character cannot
// be represented (with lossByte 0; else it stands for such characters).
bool EncodeText(const std::string& text, CFStringEncoding encoding, std::string& out, UInt8 lossByte = 0) {
    if (encoding == kCFStringEncodingUTF8) {
        out = text;
        return true;
    }
    // Only Latin-1 (up to 0xFF) and ASCII (up to 0x7F) get a limit; any other encoding, UTF-16
    // included, returns false here. With ASCII and lossByte '?', "é" becomes "?".
    char32_t limit = encoding == kCFStringEncodingISOLatin1 ? 0xFF : encoding == kCFStringEncodingASCII ? 0x7F : 0;
    if (limit == 0) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = DecodeAt(text, i);
        if (c > limit && lossByte == 0) return false;
        out += static_cast<char>(c > limit ? lossByte : c);
    }
    return true;
}

}  // namespace

bool IsValidUTF8(const unsigned char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length;) {
        std::size_t n = SequenceLength(bytes[i]);
        // n > length - i catches a sequence cut short by the end of the buffer without overflowing
        // the index arithmetic.
        if (n == 0 || n > length - i) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        // These second-byte bounds reject what the lead byte alone cannot: E0 80 80 is overlong,
        // ED A0 80 encodes a surrogate, and F4 90 80 80 lies beyond U+10FFFF.
        if (n == 3 && bytes[i] == 0xE0 && bytes[i + 1] < 0xA0) return false;   // overlong
        if (n == 3 && bytes[i] == 0xED && bytes[i + 1] >= 0xA0) return false;  // surrogate
        if (n == 4 && bytes[i] == 0xF0 && bytes[i + 1] < 0x90) return false;   // overlong
        if (n == 4 && bytes[i] == 0xF4 && bytes[i + 1] >= 0x90) return false;  // above U+10FFFF
        i += n;
    }
    return true;
}

const std::string* StringText(CFTypeRef ref) {
    const String* s = Cast<String>(ref, kStringTypeID);
    return s ? &s->Text() : nullptr;
}

CFStringRef MakeString(std::string utf8) {
    // The caller owns the new object; the text must already be valid UTF-8, because DecodeAt
    // trusts it.
    return reinterpret_cast<CFStringRef>(static_cast<const Object*>(new String(std::move(utf8))));
}

}  // namespace cf

CFTypeID CFStringGetTypeID() { return cf::kStringTypeID; }

namespace {

// Constant strings live until this binary is unloaded (a plug-in) or the
// process ends, and are freed then.
struct ConstantStrings {
    std::mutex mutex;
    // The transparent comparator lets find look up a string_view without building a std::string
    // first.
    std::map<std::string, CFStringRef, std::less<>> strings;
    ~ConstantStrings() {
        for (auto& [text, string] : strings) cf::AsObject(string)->DestroyImmortal();
    }
};

ConstantStrings& Constants() {
    static ConstantStrings constants;
    return constants;
}

}  // namespace

// The mutex covers both the lookup and the insert, so two threads asking for the same text get the
// same object; invalid UTF-8 returns null and is not cached.
CFStringRef CFStringMakeConstantString(const char* utf8) {
    if (utf8 == nullptr) return nullptr;
    ConstantStrings& constants = Constants();
    std::lock_guard lock(constants.mutex);
    std::string_view text(utf8);
    auto found = constants.strings.find(text);
    if (found != constants.strings.end()) return found->second;
    if (!cf::IsValidUTF8(reinterpret_cast<const unsigned char*>(text.data()), text.size())) return nullptr;
    CFStringRef made = cf::MakeString(std::string(text));
    // Made immortal so that releases by callers never free the shared object; only the map's
    // destructor does.
    const_cast<cf::Object*>(cf::AsObject(made))->MakeImmortal();
    constants.strings.emplace(std::string(text), made);
    return made;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length, CFStringEncoding encoding,
                                    Boolean isExternalRepresentation) {
    // A negative length, or a null pointer with a non-zero length, is refused before any decoding.
    if (length < 0 || (bytes == nullptr && length != 0)) return nullptr;
    std::string text;
    if (!cf::DecodeBytes(bytes, static_cast<std::size_t>(length), encoding, isExternalRepresentation != 0, text))
        return nullptr;
    return cf::MakeString(std::move(text));
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef allocator, CFStringRef string, CFStringEncoding encoding,
                                               UInt8 lossByte) {
    const std::string* text = cf::StringText(string);
    if (text == nullptr) return nullptr;
    std::string encoded;
    if (encoding == kCFStringEncodingUnicode)
        encoded = cf::EncodeUTF16(*text);
    else if (!cf::EncodeText(*text, encoding, encoded, lossByte))
        return nullptr;
    return CFDataCreate(allocator, reinterpret_cast<const UInt8*>(encoded.data()), static_cast<CFIndex>(encoded.size()));
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding) {
    if (text == nullptr) return nullptr;
    return CFStringCreateWithBytes(allocator, reinterpret_cast<const UInt8*>(text),
                                   static_cast<CFIndex>(std::strlen(text)), encoding, false);
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef allocator, ConstStr255Param text, CFStringEncoding encoding) {
    if (text == nullptr) return nullptr;
    // The first byte is the length, and the characters follow it.
    return CFStringCreateWithBytes(allocator, text + 1, text[0], encoding, false);
}

// Counts UTF-16 units, not bytes: "aé😀" has 7 UTF-8 bytes but length 4, since U+1F600 needs a
// surrogate pair.
CFIndex CFStringGetLength(CFStringRef string) {
    const std::string* text = cf::StringText(string);
    if (text == nullptr) return 0;
    CFIndex units = 0;
    for (std::size_t i = 0; i < text->size();) {
        char32_t c = cf::DecodeAt(*text, i);
        units += c >= 0x10000 ? 2 : 1;
    }
    return units;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    // An upper bound per UTF-16 unit: 4 units need at most 12 UTF-8 bytes or 8 UTF-16 bytes, and
    // one byte each otherwise.
    return encoding == kCFStringEncodingUTF8 ? length * 3 : encoding == kCFStringEncodingUnicode ? length * 2 : length;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    if (buffer == nullptr || bufferSize <= 0) return false;
    // Clearing the first byte before any check leaves an empty string whenever a later step fails.
    buffer[0] = 0;
    const std::string* text = cf::StringText(string);
    std::string encoded;
    // No lossByte is passed, so any character the encoding cannot hold fails the copy; UTF-16 is
    // not accepted here.
    if (text == nullptr || !cf::EncodeText(*text, encoding, encoded)) return false;
    // The terminator needs room too: "abc" needs a buffer of 4.
    if (encoded.size() + 1 > static_cast<std::size_t>(bufferSize)) return false;
    std::memcpy(buffer, encoded.data(), encoded.size());
    buffer[encoded.size()] = 0;
    return true;
}

Boolean CFStringGetPascalString(CFStringRef string, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    if (buffer == nullptr || bufferSize <= 0) return false;
    buffer[0] = 0;
    const std::string* text = cf::StringText(string);
    std::string encoded;
    if (text == nullptr || !cf::EncodeText(*text, encoding, encoded)) return false;
    // The length has to fit in the single prefix byte, hence the 255 cap beside the buffer-size
    // check.
    if (encoded.size() > 255 || encoded.size() + 1 > static_cast<std::size_t>(bufferSize)) return false;
    std::memcpy(buffer + 1, encoded.data(), encoded.size());
    buffer[0] = static_cast<unsigned char>(encoded.size());
    return true;
}
