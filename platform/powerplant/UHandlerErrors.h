// Errors thrown while the event loop runs a handler stop at the dispatch that
// ran it: an event, a chosen menu item or key equivalent, an idle or repeating
// task, a window's close box, resize, focus, drop or drawing. The framework
// shows the error in a stop alert and the loop goes on; the handler's own
// clean-up (its scopes) has run, so the application is as the handler left it.
//
// Code that shows its own message before it throws throws err_AlreadyReported;
// a cancelled action throws userCanceledErr. Neither gets an alert here.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace PP {

// The alert's text: `action` (a menu item's text; empty for any other
// handler) could not be completed, and why, in words where the error is a
// known one, with its code.
std::string DescribeHandlerError(std::exception_ptr error, std::string_view action);

// Shows the alert (not while another is up from here: then the text goes to
// standard error only). Errors that need no alert show nothing.
void ReportHandlerError(std::exception_ptr error, std::string_view action = {});

// Runs a handler; an exception it throws is reported and goes no further.
// False when it threw.
template <class Handler>
bool RunContained(Handler&& handler, std::string_view action = {}) {
    try {
        handler();
        return true;
    } catch (...) {
        ReportHandlerError(std::current_exception(), action);
        return false;
    }
}

}  // namespace PP
