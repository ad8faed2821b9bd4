/*
 * Reads and writes the data fork's length-prefixed text fields at the fork's current position,
 * with each number stored as its decimal text. Every failure is shown in an alert and answers
 * false.
 */
#include "model/DataForkFields.h"

#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"
#include "foundation/windows/WriteFailures.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/TextUtils.h"

namespace {

// True only when FSRead succeeds and delivers all count bytes, so a short read at end of file
// fails even though part of the buffer was filled.
bool ReadExactly(SInt16 refNum, void* buffer, SInt32 count) {
    SInt32 read = count;
    return FSRead(refNum, &read, buffer) == noErr && read == count;
}

}  // namespace

void LibraryError(ConstStr255Param text) { CError::DoError(text); }

Boolean ReadText(SInt16 refNum, Str255 s) {
    Str255 field{};  // s changes only when the whole field was read
    // A zero length byte is a complete empty field, so no second read is made for it.
    if (!ReadExactly(refNum, field, 1) || (field[0] > 0 && !ReadExactly(refNum, field + 1, field[0]))) {
        LibraryError("Error reading file"_p);
        return false;
    }
    StringCopy(field, s);
    return true;
}

Boolean WriteText(SInt16 refNum, ConstStr255Param s) {
    SInt32 count = SInt32(s[0]) + 1;
    const SInt32 wanted = count;
    const OSErr err = FSWrite(refNum, &count, s);
    if (err != noErr || count != wanted) {
        // A full disk goes to ReportWriteFailure with its error code; any other error or short
        // write gets the plain alert.
        if (err == dskFulErr)
            ReportWriteFailure("Error writing file"_p, err);
        else
            LibraryError("Error writing file"_p);
        return false;
    }
    return true;
}

Boolean ReadLong(SInt16 refNum, SInt32* value) {
    Str255 text;
    if (!ReadText(refNum, text)) return false;
    StringToNum(text, value);
    return true;
}

Boolean WriteLong(SInt16 refNum, SInt32 value) {
    Str255 text;
    NumToString(value, text);
    return WriteText(refNum, text);
}
