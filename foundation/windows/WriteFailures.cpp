/*
 * Shows one alert for a failed write: the full-disk words when the cause is dskFulErr, otherwise
 * the step's own message, with its code in the second overload.
 */
#include "foundation/windows/WriteFailures.h"

#include "foundation/windows/CError.h"

namespace {

// Shared by both overloads, so every step reports a full disk in the same words.
constexpr auto kDiskFull = "The disk is full: there is no room left to write the file."_p;

}  // namespace

void ReportWriteFailure(ConstStr255Param failure, OSErr cause) {
    if (cause == dskFulErr)
        CError::DoError(kDiskFull);
    else
        CError::DoError(failure);
}

void ReportWriteFailure(ConstStr255Param failure, OSErr cause, SInt32 code) {
    if (cause == dskFulErr)
        CError::DoError(kDiskFull);
    else
        CError::DoError(failure, code);
}
