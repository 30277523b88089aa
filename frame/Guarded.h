#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "frame/Mylog.h"

namespace kestrova::frame {

// The error line of a failed method: its qualified name, " ERROR:" and the exception's message
// ("TListControl::ListRefresh ERROR:..."); just the name and " ERROR:" for an exception that is
// no std::exception.
inline void LogMethodError(const char* where, const std::exception& e) {
    LogErrorLine(std::string(where) + " ERROR:" + e.what());
}
inline void LogMethodError(const char* where) { LogErrorLine(std::string(where) + " ERROR:"); }
// A failure the method found itself: its name, " ERROR:" and what failed.
inline void LogMethodError(const char* where, const std::string& failure) {
    LogErrorLine(std::string(where) + " ERROR:" + failure);
}

// Runs body inside the method where's handler: an exception is logged as its error line and goes
// no further, so none crosses Qt's event loop.
template <typename Body>
void Guarded(const char* where, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        LogMethodError(where, e);
    } catch (...) {
        LogMethodError(where);
    }
}

// Guarded for a body with a result: the body's own, or after the error line failed's (a value,
// or a callable that undoes what the body left half done and gives the value).
template <typename Body, typename Failed>
auto GuardedOr(const char* where, Failed&& failed, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& e) {
        LogMethodError(where, e);
    } catch (...) {
        LogMethodError(where);
    }
    if constexpr (std::is_invocable_v<Failed>)
        return failed();
    else
        return failed;
}

}  // namespace kestrova::frame
