// The framework's exception: an error code (an OSErr, a four-character code such
// as 'nilP', or a small number) that travels to the nearest catch.
#pragma once

#include <exception>

#include "MacTypes.h"

class LException : public std::exception {
public:
    explicit LException(SInt32 code, ConstStr255Param message = nullptr);
    SInt32 GetErrorCode() const noexcept { return mErrorCode; }
    ConstStringPtr GetErrorString() const noexcept { return mMessage; }
    const char* what() const noexcept override;

    [[noreturn]] static void Throw(SInt32 code, ConstStr255Param message = nullptr);

private:
    SInt32 mErrorCode;
    Str255 mMessage{};
    char mWhat[300]{};  // the message and the code as text
};

constexpr SInt32 err_NilPointer = 0x6E696C50;  // 'nilP'
// Thrown after the thrower has shown its own message: nobody shows another.
constexpr SInt32 err_AlreadyReported = 1;

#define ThrowIfOSErr_(err)                                   \
    do {                                                     \
        OSErr theErr_ = (err);                               \
        if (theErr_ != noErr) LException::Throw(theErr_);    \
    } while (false)
#define ThrowIfNil_(p)                                              \
    do {                                                            \
        if ((p) == nullptr) LException::Throw(err_NilPointer);      \
    } while (false)
#define ThrowIfMemFail_(p)                                                        \
    do {                                                                          \
        if ((p) == nullptr) LException::Throw(MemError() ? MemError() : memFullErr); \
    } while (false)
#define Throw_(code) LException::Throw(code)
