#pragma once

#include <exception>
#include <string>

#include "frame/Mylog.h"

// The error line of a failed method: its qualified name, " ERROR:" and the exception's message
// ("TListControl::ListRefresh ERROR:..."); just the name and " ERROR:" for an exception that is
// no std::exception.
inline void LogMethodError(const char* where, const std::exception& e) {
    LogErrorLine(std::string(where) + " ERROR:" + e.what());
}
inline void LogMethodError(const char* where) { LogErrorLine(std::string(where) + " ERROR:"); }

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
