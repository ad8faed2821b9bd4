// The framework's exception and its readable description.
#include "LException.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Codes whose four bytes are all printable read best as a four-character code.
bool IsFourCharCode(SInt32 code) {
    // Checks each byte from the most significant down; a negative OSErr such as -108 has a high
    // byte of 0xFF and fails, so it prints in decimal.
    for (int shift = 24; shift >= 0; shift -= 8) {
        int c = (UInt32(code) >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

LException::LException(SInt32 code, ConstStr255Param message) : mErrorCode(code) {
    // Copies the length byte plus that many bytes; with no message, mMessage keeps its zero fill,
    // so its length reads 0 below.
    if (message) std::memcpy(mMessage, message, std::size_t(message[0]) + 1);
    char codeText[32];
    if (IsFourCharCode(code)) {
        std::snprintf(codeText, sizeof codeText, "'%c%c%c%c'", char(UInt32(code) >> 24),
                      char(UInt32(code) >> 16), char(UInt32(code) >> 8), char(code));
    } else {
        std::snprintf(codeText, sizeof codeText, "%d", int(code));
    }
    if (mMessage[0] > 0) {
        // The Pascal text has no terminator, so %.*s takes exactly the length byte's count;
        // snprintf cuts the result to fit mWhat.
        std::snprintf(mWhat, sizeof mWhat, "%.*s (error %s)", int(mMessage[0]),
                      reinterpret_cast<const char*>(mMessage + 1), codeText);
    } else {
        std::snprintf(mWhat, sizeof mWhat, "error %s", codeText);
    }
}

const char* LException::what() const noexcept { return mWhat; }

void LException::Throw(SInt32 code, ConstStr255Param message) { throw LException(code, message); }
