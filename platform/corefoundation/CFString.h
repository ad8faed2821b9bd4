// Immutable strings. Texts are held as UTF-8; lengths count UTF-16 units as
// Core Foundation does. Latin-1, ASCII and UTF-8 convert both ways.
#pragma once

#include "CFBase.h"
#include "CFData.h"

struct OpaqueCFString;
using CFStringRef = const OpaqueCFString*;
using CFStringEncoding = UInt32;

enum : CFStringEncoding {
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingUnicode = 0x0100,  // UTF-16
};

// A string for a literal; releasing it is harmless and the same text gives the
// same object. It lives until this binary is unloaded or the process ends, so
// static destructors must not ask for one.
CFStringRef CFStringMakeConstantString(const char* utf8);
#define CFSTR(text) CFStringMakeConstantString("" text "")

CFTypeID CFStringGetTypeID();

// Null when the bytes are not valid in the encoding (or the encoding is unknown).
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding);
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param text, CFStringEncoding encoding);
// UTF-16 (kCFStringEncodingUnicode): a leading byte-order mark decides the
// order; without one, an external representation is big-endian and other
// bytes are in this machine's order. Unpaired surrogates are refused.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
// The text as bytes to store: for UTF-16 a byte-order mark and the text in
// this machine's order. Null when a character cannot be represented
// (lossByte 0) or the encoding is unknown; else such characters become lossByte.
CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef, CFStringRef string, CFStringEncoding encoding,
                                               UInt8 lossByte);

CFIndex CFStringGetLength(CFStringRef string);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);

// Copy out in an encoding, zero-terminated (C) or length-prefixed (Pascal).
// False, with an empty result when there is room for one, when the text does
// not fit or has characters the encoding cannot hold.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
Boolean CFStringGetPascalString(CFStringRef string, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding);
