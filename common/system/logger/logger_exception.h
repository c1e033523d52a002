// One way to log an exception caught at an entry point that must not let it through (a Qt slot, an event
// handler, a posted function, a thread body): "<what> failed with exception: <text>", where the text is the
// exception's what() or "unknown exception".
//
//   try {
//       handler();
//   } catch (...) {
//       vms_common::logger::logCaughtException("Server accept handler");
//   }
//
// or, for a call that has nothing else to do on failure:
//
//   vms_common::logger::guardedCall("Server accept handler", [&] { handler(); });
#pragma once

#include <exception>
#include <string>

namespace vms_common::logger {

enum class ExceptionLogLevel { Debug, Error, Critical };

// The text of the exception being handled: its what(), or "unknown exception". Call only inside a catch
// block.
std::string caughtExceptionText();

// Logs the exception being handled as "<what> failed with exception: <text>". Call only inside a catch
// block.
void logCaughtException(const char* what, ExceptionLogLevel level = ExceptionLogLevel::Error);
inline void logCaughtException(const std::string& what, ExceptionLogLevel level = ExceptionLogLevel::Error)
{
    logCaughtException(what.c_str(), level);
}

// Runs the call; an exception it throws is logged as above and stays here. Returns whether the call ended
// without one.
template <typename Call>
bool guardedCall(const char* what, Call&& call)
{
    try {
        call();
        return true;
    } catch (...) {
        logCaughtException(what);
        return false;
    }
}

}  // namespace vms_common::logger
