/*
 * Turns an exception caught around a handler into the text of a stop alert and shows it. Why
 * rethrows the stored exception to choose words by type. An LException without an error string of
 * its own gets words from kKnownErrors when its code is listed there, while bad_alloc and other
 * standard exceptions give fixed text or their what() text. ReportHandlerError skips the codes
 * that need no alert, writes the message to standard error, and shows only one alert at a time,
 * guarded by gAlertUp.
 */
#include "platform/powerplant/UHandlerErrors.h"

#include <cstdio>
#include <new>

#include "platform/carbon/LException.h"
#include "platform/powerplant/Host.h"

namespace PP {
namespace {

struct KnownError {
    SInt32 code;
    const char* words;
};

// The errors a user meets and can act on; any other shows its code only.
constexpr KnownError kKnownErrors[] = {
    {permErr, "the file or folder may not be written or read"},
    {wrPermErr, "the file may not be written"},
    {wPrErr, "the disk is write-protected"},
    {vLckdErr, "the disk is locked"},
    {fLckdErr, "the file is locked"},
    {dskFulErr, "the disk is full"},
    {fnfErr, "the file was not found"},
    {dirNFErr, "the folder was not found"},
    {dupFNErr, "a file of that name exists already"},
    {bdNamErr, "the name is not allowed"},
    {tmfoErr, "too many files are open"},
    {ioErr, "the disk could not be read or written"},
    {eofErr, "the file ends too early"},
    {memFullErr, "there is not enough memory"},
    {err_NilPointer, "a part it needs is missing"},
};

bool NeedsNoAlert(SInt32 code) { return code == err_AlreadyReported || code == userCanceledErr; }

std::string Why(const LException& e) {
    // The known words are used only when the exception carries no error string, and its what()
    // text follows them in parentheses.
    if (e.GetErrorString()[0] == 0)
        for (const KnownError& known : kKnownErrors)
            if (known.code == e.GetErrorCode()) return std::string(known.words) + " (" + e.what() + ")";
    return e.what();
}

std::string Why(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const LException& e) {
        return Why(e);
    } catch (const std::bad_alloc&) {
        return "there is not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

bool gAlertUp = false;  // an alert of ours is showing (its loop may run handlers)

}  // namespace

std::string DescribeHandlerError(std::exception_ptr error, std::string_view action) {
    // An empty action gives "The action"; otherwise the action is set in curly quotes, so a menu
    // item Save gives “Save” could not be completed: followed by the reason.
    const std::string what = action.empty() ? std::string("The action")
                                            : "\u201C" + std::string(action) + "\u201D";
    return what + " could not be completed: " + Why(error) + ".";
}

void ReportHandlerError(std::exception_ptr error, std::string_view action) {
    // Rethrows only to inspect the error code; anything that is not an LException goes on to the
    // alert.
    try {
        std::rethrow_exception(error);
    } catch (const LException& e) {
        if (NeedsNoAlert(e.GetErrorCode())) return;
    } catch (...) {
    }
    AlertRequest request;
    request.kind = AlertKind::Stop;
    request.message = DescribeHandlerError(error, action);
    request.buttons = {{1, "OK"}};
    std::fprintf(stderr, "%s\n", request.message.c_str());
    // A nested report while our alert is up goes to standard error only, since the alert's loop
    // may run handlers that fail again.
    if (gAlertUp) return;
    gAlertUp = true;
    // An exception from the alert itself is swallowed, so gAlertUp is still reset and nothing
    // escapes the error path.
    try {
        GetHost().Alert(request);
    } catch (...) {
        // The error path itself reports nothing more.
    }
    gAlertUp = false;
}

}  // namespace PP
