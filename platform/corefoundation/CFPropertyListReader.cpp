/*
 * Parses property-list XML into Core Foundation objects. Parser walks a view of the text with a
 * single position, reading tags and text by hand. ParseDocument accepts an optional plist wrapper,
 * and ParseValue picks the element kind, recursing through ParseDictionary with a depth counter.
 * Each step returns a new reference or null; the first failure records its message and byte
 * offset, and Ref objects release partly built values on every early return. The exported function
 * checks that the input is a data object and turns the recorded message into the caller's error
 * string.
 */
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "Base64.h"
#include "CFDictionary.h"
#include "CFNumber.h"
#include "CFPropertyList.h"
#include "CFStringInternal.h"

namespace {

constexpr int kMaxDepth = 32;  // deeper nesting is refused, not recursed into

struct Tag {
    std::string_view name;
    bool closing = false;      // </name>
    bool selfClosing = false;  // <name/>
};

// Owns a reference until released to the caller.
class Ref {
public:
    explicit Ref(CFTypeRef object = nullptr) : mObject(object) {}
    // Releasing null is ignored, so an empty Ref costs nothing.
    ~Ref() { CFRelease(mObject); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    CFTypeRef Get() const { return mObject; }
    CFTypeRef Release() { return std::exchange(mObject, nullptr); }

private:
    CFTypeRef mObject;
};

class Parser {
public:
    explicit Parser(std::string_view text) : mText(text) {}

    CFTypeRef ParseDocument() {
        SkipMisc();
        Tag tag;
        if (!ReadTag(tag) || tag.closing) return Fail("no property list element");
        // A document may hold a bare value instead of a plist element.
        Ref value(tag.name == "plist" ? ParseWrapped(tag) : ParseValue(tag, 0));
        if (value.Get() == nullptr) return nullptr;
        SkipMisc();
        // Only white space, comments and declarations may follow the value; any other trailing
        // text fails the whole parse.
        if (mPos != mText.size()) return Fail("text after the property list");
        return value.Release();
    }

    const std::string& Error() const { return mError; }

private:
    CFTypeRef Fail(const char* message) {
        // Only the first message is kept, so when outer steps fail in turn, the innermost cause
        // survives.
        if (mError.empty()) mError = std::string(message) + " (at byte " + std::to_string(mPos) + ")";
        return nullptr;
    }

    bool StartsWith(std::string_view s) const { return mText.substr(mPos).starts_with(s); }

    void SkipSpace() {
        while (mPos < mText.size() && (mText[mPos] == ' ' || mText[mPos] == '\t' || mText[mPos] == '\n' ||
                                       mText[mPos] == '\r'))
            ++mPos;
    }

    // White space, the XML declaration, comments and the document type.
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            std::string_view end;
            if (StartsWith("<?")) end = "?>";
            else if (StartsWith("<!--")) end = "-->";
            else if (StartsWith("<!DOCTYPE")) end = ">";
            else return;
            // The search starts past the two opening characters. An unclosed declaration or
            // comment consumes the rest of the text.
            std::size_t found = mText.find(end, mPos + 2);
            mPos = found == std::string_view::npos ? mText.size() : found + end.size();
        }
    }

    bool ReadTag(Tag& tag) {
        if (mPos >= mText.size() || mText[mPos] != '<') return false;
        ++mPos;
        tag = Tag{};
        if (mPos < mText.size() && mText[mPos] == '/') {
            tag.closing = true;
            ++mPos;
        }
        std::size_t start = mPos;
        while (mPos < mText.size() && (std::isalnum(static_cast<unsigned char>(mText[mPos])) || mText[mPos] == '_' ||
                                       mText[mPos] == '-' || mText[mPos] == ':' || mText[mPos] == '.'))
            ++mPos;
        // The name is a view into the input text and stays valid as long as that text does.
        tag.name = mText.substr(start, mPos - start);
        if (tag.name.empty()) return false;
        // Attributes are skipped; quoted values may hold '>'.
        while (mPos < mText.size() && mText[mPos] != '>') {
            char c = mText[mPos];
            if (c == '"' || c == '\'') {
                std::size_t close = mText.find(c, mPos + 1);
                if (close == std::string_view::npos) return false;
                mPos = close + 1;
                continue;
            }
            // A '/' right before '>' marks a self-closing tag, unless the tag is a closing one.
            if (c == '/' && mPos + 1 < mText.size() && mText[mPos + 1] == '>' && !tag.closing) tag.selfClosing = true;
            ++mPos;
        }
        if (mPos >= mText.size()) return false;
        ++mPos;  // '>'
        return true;
    }

    bool ExpectClosing(std::string_view name) {
        Tag tag;
        if (!ReadTag(tag) || !tag.closing || tag.name != name) {
            Fail("missing closing tag");
            return false;
        }
        return true;
    }

    // The text up to the next '<' with entities replaced; false on a bad entity.
    bool ReadText(std::string& out) {
        out.clear();
        while (mPos < mText.size() && mText[mPos] != '<') {
            if (mText[mPos] != '&') {
                out += mText[mPos++];
                continue;
            }
            std::size_t semi = mText.find(';', mPos);
            // An entity whose ';' lies more than 12 bytes after its '&', or that has no ';', is
            // refused.
            if (semi == std::string_view::npos || semi - mPos > 12) return false;
            std::string_view entity = mText.substr(mPos + 1, semi - mPos - 1);
            mPos = semi + 1;
            if (entity == "amp") out += '&';
            else if (entity == "lt") out += '<';
            else if (entity == "gt") out += '>';
            else if (entity == "quot") out += '"';
            else if (entity == "apos") out += '\'';
            else if (!AppendCharacterReference(entity, out)) return false;
        }
        return true;
    }

    static bool AppendCharacterReference(std::string_view entity, std::string& out) {
        if (entity.size() < 2 || entity[0] != '#') return false;
        bool hex = entity[1] == 'x' || entity[1] == 'X';
        std::string_view digits = entity.substr(hex ? 2 : 1);
        UInt32 code = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
        // Zero, values beyond 0x10FFFF and surrogate halves are refused.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        char buf[4];
        // Encodes as UTF-8, with each trailing byte taking six bits from the low end. For example,
        // 0xE9 gives n = 2 and buf[1] = 0xA9, which leaves 3, so buf[0] = 0xC3.
        int n = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (n == 1) buf[0] = static_cast<char>(code);
        else {
            for (int i = n - 1; i > 0; --i) {
                buf[i] = static_cast<char>(0x80 | (code & 0x3F));
                code >>= 6;
            }
            buf[0] = static_cast<char>((n == 2 ? 0xC0 : n == 3 ? 0xE0 : 0xF0) | code);
        }
        out.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    // The text content of a simple element whose opening tag was read.
    bool ReadContent(const Tag& tag, std::string& out) {
        out.clear();
        // A self-closing element has empty content. So <string/> is an empty string, while
        // <integer/> then fails as a bad integer.
        if (tag.selfClosing) return true;
        if (!ReadText(out)) {
            Fail("bad character entity");
            return false;
        }
        return ExpectClosing(tag.name);
    }

    // The one value inside <plist>...</plist>.
    CFTypeRef ParseWrapped(const Tag& plist) {
        if (plist.selfClosing) return Fail("empty property list");
        SkipMisc();
        Tag inner;
        if (!ReadTag(inner) || inner.closing) return Fail("no value inside <plist>");
        Ref value(ParseValue(inner, 0));
        if (value.Get() == nullptr) return nullptr;
        SkipMisc();
        // Comments and white space may sit between the value and the closing plist tag.
        if (!ExpectClosing("plist")) return nullptr;
        return value.Release();
    }

    CFTypeRef ParseValue(const Tag& tag, int depth) {
        if (tag.closing) return Fail("unexpected closing tag");
        // Depth rises by one for each enclosing dictionary, so a value nested under more than 32
        // dictionaries is refused before any deeper call.
        if (depth > kMaxDepth) return Fail("nesting too deep");
        if (tag.name == "dict") return ParseDictionary(tag, depth);
        std::string content;
        if (!ReadContent(tag, content)) return nullptr;
        if (tag.name == "string") {
            if (!cf::IsValidUTF8(reinterpret_cast<const unsigned char*>(content.data()), content.size()))
                return Fail("string is not UTF-8");
            return cf::MakeString(std::move(content));
        }
        if (tag.name == "data") {
            // DecodeBase64 skips white space, so indented, line-broken Base64 decodes.
            auto bytes = cf::DecodeBase64(content);
            if (!bytes) return Fail("bad base64 data");
            // The decoded bytes are copied into a new data object.
            return CFDataCreate(nullptr, bytes->data(), static_cast<CFIndex>(bytes->size()));
        }
        if (tag.name == "integer" || tag.name == "real") return ParseNumber(tag.name == "real", content);
        return Fail("unsupported element");
    }

    CFTypeRef ParseNumber(bool real, std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t' ||
                                 text.front() == '\r'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' ||
                                 text.back() == '\r'))
            text.remove_suffix(1);
        // std::from_chars accepts no leading '+', so it is dropped here; for example, "  +42 " is
        // read as 42.
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        const char* first = text.data();
        const char* last = text.data() + text.size();
        if (real) {
            double value = 0;
            auto [end, ec] = std::from_chars(first, last, value);
            if (ec != std::errc() || end != last || text.empty()) return Fail("bad real");
            return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
        }
        SInt64 value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        // On overflow from_chars reports an error, so an integer beyond the SInt64 range fails
        // instead of wrapping.
        if (ec != std::errc() || end != last || text.empty()) return Fail("bad integer");
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
    }

    CFTypeRef ParseDictionary(const Tag& tag, int depth) {
        Ref dictionary(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                 &kCFTypeDictionaryValueCallBacks));
        // The object was created mutable, so casting away const only recovers what it already is.
        auto mutableDictionary = static_cast<CFMutableDictionaryRef>(const_cast<void*>(dictionary.Get()));
        // An empty <dict/> element yields an empty dictionary.
        if (tag.selfClosing) return dictionary.Release();
        for (;;) {
            SkipMisc();
            Tag keyTag;
            if (!ReadTag(keyTag)) return Fail("bad tag in dictionary");
            if (keyTag.closing) {
                if (keyTag.name != "dict") return Fail("mismatched closing tag");
                return dictionary.Release();
            }
            // Each entry must start with a key element; a value that comes before its key is
            // refused.
            if (keyTag.name != "key") return Fail("dictionary entry without key");
            std::string keyText;
            if (!ReadContent(keyTag, keyText)) return nullptr;
            if (!cf::IsValidUTF8(reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size()))
                return Fail("key is not UTF-8");
            Ref key(cf::MakeString(std::move(keyText)));
            SkipMisc();
            Tag valueTag;
            if (!ReadTag(valueTag)) return Fail("key without value");
            Ref value(ParseValue(valueTag, depth + 1));
            if (value.Get() == nullptr) return nullptr;
            // The dictionary retains the key and value itself, and both Refs release the parser's
            // references at the end of each pass. A repeated key replaces the earlier value.
            CFDictionarySetValue(mutableDictionary, key.Get(), value.Get());
        }
    }

    std::string_view mText;
    std::size_t mPos = 0;
    std::string mError;
};

}  // namespace

// The mutability option is never read: dictionaries always come back mutable and leaves immutable.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags,
                                                  CFStringRef* errorString) {
    // Cleared first so that on success the caller finds null rather than a stale pointer.
    if (errorString) *errorString = nullptr;
    // A null reference has type ID 0, so missing input fails here as well.
    if (CFGetTypeID(xmlData) != CFDataGetTypeID()) {
        if (errorString) *errorString = cf::MakeString("no XML data");
        return nullptr;
    }
    // Empty data gives a null pointer with length 0, an empty view, which fails as having no
    // property list element.
    std::string_view text(reinterpret_cast<const char*>(CFDataGetBytePtr(xmlData)),
                          static_cast<std::size_t>(CFDataGetLength(xmlData)));
    Parser parser(text);
    CFTypeRef result = parser.ParseDocument();
    if (result == nullptr && errorString) *errorString = cf::MakeString(parser.Error());
    return result;
}
