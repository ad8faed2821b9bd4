/*
 * Converts bytes to and from Base64 text for property-list data elements. EncodeBase64 turns each
 * three-byte group into four alphabet characters, pads a short last group with '=', and breaks the
 * output into indented lines. DecodeBase64 packs six bits per character into a group and emits
 * three bytes per four characters. It then turns a final group of two or three characters into one
 * or two bytes.
 */
#include "Base64.h"

namespace cf {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string EncodeBase64(const UInt8* bytes, std::size_t length, std::string_view indent) {
    std::string out, line;
    for (std::size_t i = 0; i < length; i += 3) {
        UInt32 group = UInt32(bytes[i]) << 16;
        if (i + 1 < length) group |= UInt32(bytes[i + 1]) << 8;
        if (i + 2 < length) group |= bytes[i + 2];
        line += kAlphabet[(group >> 18) & 63];
        line += kAlphabet[(group >> 12) & 63];
        // A last group of one byte gets two '=' and a last group of two bytes gets one; for
        // example, the single byte 'A' (65) becomes "QQ==".
        line += i + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
        line += i + 2 < length ? kAlphabet[group & 63] : '=';
        // Each group adds four characters, so every line except the last holds exactly 76. Empty
        // input yields an empty string.
        if (line.size() >= 76 || i + 3 >= length) {
            out.append(indent).append(line).append("\n");
            line.clear();
        }
    }
    return out;
}

std::optional<std::vector<UInt8>> DecodeBase64(std::string_view text) {
    std::vector<UInt8> out;
    UInt32 group = 0;
    int count = 0, padding = 0;
    for (char c : text) {
        if (IsSpace(c)) continue;
        if (c == '=') {
            ++padding;
            // Padding is accepted only after at least two characters of a group, and it may not
            // stretch the group past four characters.
            if (count + padding > 4 || count < 2) return std::nullopt;
            continue;
        }
        int v = ValueOf(c);
        if (v < 0 || padding > 0) return std::nullopt;
        group = (group << 6) | static_cast<UInt32>(v);
        if (++count == 4) {
            out.push_back(UInt8(group >> 16));
            out.push_back(UInt8(group >> 8));
            out.push_back(UInt8(group));
            group = 0;
            count = 0;
        }
    }
    if (padding > 0 && count + padding != 4) return std::nullopt;
    if (count == 1) return std::nullopt;
    // For "QQ==", the two characters leave group 1040 (16<<6|16) with count 2, and 1040>>4 gives
    // the byte 65.
    if (count == 2) out.push_back(UInt8(group >> 4));
    if (count == 3) {
        out.push_back(UInt8(group >> 10));
        out.push_back(UInt8(group >> 2));
    }
    return out;
}

}  // namespace cf
