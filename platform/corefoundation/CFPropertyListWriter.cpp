/*
 * Serialises a Core Foundation property list as XML plist text and returns it as a CFData.
 * WriteObject recurses by type, emitting one tab of indent per nesting level, and hands
 * dictionaries to CFDictionaryApplyFunction with WriteEntry as the callback. A DictionaryWriter
 * carries the output string, the child depth and a success flag through that callback. Any failure
 * anywhere makes CFPropertyListCreateXMLData discard the whole text and return null.
 */
#include <charconv>
#include <string>

#include "Base64.h"
#include "CFDictionary.h"
#include "CFNumber.h"
#include "CFPropertyList.h"
#include "CFStringInternal.h"

namespace {

// Escapes only &, < and >; every other byte, including UTF-8 multibyte sequences, is copied as is,
// so "a<b" becomes "a&lt;b".
void AppendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

bool WriteObject(std::string& out, CFTypeRef object, int depth);

// Context passed through CFDictionaryApplyFunction's void pointer, because the callback cannot
// return a value; depth is already one deeper than the enclosing dict.
struct DictionaryWriter {
    std::string* out;
    int depth;
    bool ok;
};

void WriteEntry(const void* key, const void* value, void* context) {
    auto& w = *static_cast<DictionaryWriter*>(context);
    const std::string* name = cf::StringText(key);
    // The apply function visits every entry even after a failure, so this early return stops
    // writing once ok is false; a key that is not a string also fails the whole list.
    if (!w.ok || name == nullptr) {
        w.ok = false;
        return;
    }
    w.out->append(std::string(static_cast<std::size_t>(w.depth), '\t')).append("<key>");
    AppendEscaped(*w.out, *name);
    w.out->append("</key>\n");
    w.ok = WriteObject(*w.out, value, w.depth);
}

// Handles dictionaries, strings, data and numbers; any other type returns false and makes the
// whole serialisation fail.
bool WriteObject(std::string& out, CFTypeRef object, int depth) {
    std::string indent(static_cast<std::size_t>(depth), '\t');
    CFTypeID type = CFGetTypeID(object);
    if (type == CFDictionaryGetTypeID()) {
        out += indent + "<dict>\n";
        DictionaryWriter w{&out, depth + 1, true};
        CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(object), WriteEntry, &w);
        out += indent + "</dict>\n";
        return w.ok;
    }
    if (type == CFStringGetTypeID()) {
        out += indent + "<string>";
        AppendEscaped(out, *cf::StringText(object));
        out += "</string>\n";
        return true;
    }
    if (type == CFDataGetTypeID()) {
        auto data = static_cast<CFDataRef>(object);
        out += indent + "<data>\n";
        out += cf::EncodeBase64(CFDataGetBytePtr(data), static_cast<std::size_t>(CFDataGetLength(data)), indent);
        out += indent + "</data>\n";
        return true;
    }
    if (type == CFNumberGetTypeID()) {
        auto number = static_cast<CFNumberRef>(object);
        char text[64];
        std::to_chars_result written;
        // Floats are read as 64-bit doubles and everything else as signed 64-bit integers, so the
        // tag follows the number's kind: 3 gives <integer>3</integer>, 2.5 gives <real>2.5</real>.
        if (CFNumberIsFloatType(number)) {
            double value = 0;
            CFNumberGetValue(number, kCFNumberFloat64Type, &value);
            written = std::to_chars(text, text + sizeof text, value);
        } else {
            SInt64 value = 0;
            CFNumberGetValue(number, kCFNumberSInt64Type, &value);
            written = std::to_chars(text, text + sizeof text, value);
        }
        const char* tag = CFNumberIsFloatType(number) ? "real" : "integer";
        out += indent + "<" + tag + ">" + std::string(text, written.ptr) + "</" + tag + ">\n";
        return true;
    }
    return false;
}

}  // namespace

// Returns null for a null list or when any nested object cannot be written; the root object is
// written at depth 0, so it has no indent.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList) {
    if (propertyList == nullptr) return nullptr;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (!WriteObject(out, propertyList, 0)) return nullptr;
    out += "</plist>\n";
    return CFDataCreate(allocator, reinterpret_cast<const UInt8*>(out.data()), static_cast<CFIndex>(out.size()));
}
