#include "frame/Mylog.h"

#include <QFileInfo>
#include <array>
#include <stdexcept>
#include <string_view>

#include "frame/AppGlobals.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/LocalTime.h"
#include "platform/MessageBox.h"
#include "platform/Volumes.h"

TMyLogModule* MyLogModule = nullptr;

namespace {

// Tags by level; blanks are part of the tag.
constexpr std::array<std::string_view, 4> levelTags = {
    " [Debug]  ",
    " [Info]   ",
    " [W A R N I N G]   ",
    " [E  R  R  O  R]   ",
};

const QString closedPath = QStringLiteral("0");

// Splits file contents into lines as a string list loads text: CR LF, LF or CR end a line; a
// last line without an end is a line; a trailing line end adds no empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text, start, pos - start);
            if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
            ++pos;
            start = pos;
        } else {
            ++pos;
        }
    }
    if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
    return lines;
}

// The slot after the newest line: the line whose first 19 characters (its time stamp) are the
// greatest in plain byte order; of equal stamps the last one wins. Lines that are "0" or
// shorter than 10 characters are not looked at.
int slotAfterNewest(const std::vector<std::string>& lines) {
    if (lines.empty()) return 0;
    std::string_view newest;
    std::size_t best = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == "0" || line.size() < 10) continue;
        const std::string_view prefix = std::string_view(line).substr(0, 19);
        if (prefix >= newest) {
            newest = prefix;
            best = i;
        }
    }
    return best > 298 ? 0 : static_cast<int>(best) + 1;
}

}  // namespace

TMyLogModule::TMyLogModule(QObject* owner) : QObject(owner), LogPath(closedPath) {
    const std::lock_guard lock(mutex_);
    LoadLog();
}

TMyLogModule::~TMyLogModule() { CloseLog(); }

void TMyLogModule::LoadLog() {
    try {
        LogLines = std::make_unique<std::vector<std::string>>();
        LogPath = AppPath + QStringLiteral("/Icon/Log.log");
        if (!QFileInfo(LogPath).isFile()) {
            NextIndex = 0;
            return;
        }
        std::string contents;
        if (!kestrova::platform::readWholeFile(LogPath, contents))
            throw std::runtime_error("unreadable");
        *LogLines = splitLines(contents);
        NextIndex = slotAfterNewest(*LogLines);
    } catch (...) {
        NextIndex = 0;
    }
}

void TMyLogModule::LogDebug(std::string text) { WriteLog(std::move(text), 0, false); }

void TMyLogModule::LogInfo(std::string text) { WriteLog(std::move(text), 1, false); }

void TMyLogModule::LogError(std::string text) { WriteLog(std::move(text), 3, false); }

void TMyLogModule::LogWithBox(std::string text, int level) {
    WriteLog(std::move(text), level, true);
}

void TMyLogModule::WriteLog(std::string text, int level, bool withBox) {
    // The box comes first and outside the lock, so a modal box never holds up other writers.
    if (withBox) {
        try {
            const bool error = level == 3;
            kestrova::platform::messageBoxPresenter().show(
                error ? QStringLiteral("Error") : QStringLiteral("Warning"),
                kestrova::platform::fromAnsi(text),
                error ? kestrova::platform::BoxIcon::Error : kestrova::platform::BoxIcon::Warning);
        } catch (...) {
            // The log has nowhere to report a failure of its own.
        }
    }

    try {
        const std::lock_guard lock(mutex_);
        if (level < 0 || !LogLines) return;
        try {
            if (NextIndex >= RingSize) NextIndex = 0;
            if (static_cast<std::size_t>(NextIndex) >= LogLines->size()) LogLines->emplace_back();
            const std::string_view tag = levelTags.at(static_cast<std::size_t>(level));
            std::string line = kestrova::platform::localTimeStamp();
            line.append(tag);
            line.append(text);
            // One entry is one line of the file, whatever the caller handed in. CR and LF are
            // never part of a CP932 double-byte character, so this keeps every character whole.
            for (std::size_t i = line.size() - text.size(); i < line.size(); ++i) {
                if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
            }
            (*LogLines)[static_cast<std::size_t>(NextIndex)] = std::move(line);
            ++NextIndex;
            if (level >= 2 && saveAllowed() && !saveLocked()) {
                throw std::runtime_error("log save failed");
            }
        } catch (...) {
            // One more attempt to save what is in memory, whatever the level.
            try {
                if (LogLines && saveAllowed()) saveLocked();
            } catch (...) {
                // The log has nowhere to report a failure of its own.
            }
        }
    } catch (...) {
        // The log never passes a failure on: its callers call it from their failure handlers.
    }
}

void TMyLogModule::CloseLog() {
    try {
        const std::lock_guard lock(mutex_);
        if (!LogLines) return;
        try {
            if (saveAllowed()) saveLocked();
        } catch (...) {
            // The log has nowhere to report a failure of its own.
        }
        LogLines.reset();
        LogPath = closedPath;
    } catch (...) {
        // The log has nowhere to report a failure of its own.
    }
}

int TMyLogModule::nextIndex() const {
    const std::lock_guard lock(mutex_);
    return NextIndex;
}

QString TMyLogModule::logPath() const {
    const std::lock_guard lock(mutex_);
    return LogPath;
}

std::vector<std::string> TMyLogModule::lines() const {
    const std::lock_guard lock(mutex_);
    return LogLines ? *LogLines : std::vector<std::string>();
}

bool TMyLogModule::saveAllowed() const {
    return kestrova::platform::volumes().isPathDriveReady(LogPath) && QFileInfo(AppPath).isDir();
}

bool TMyLogModule::saveLocked() {
    if (!LogLines) return false;
    std::size_t size = 0;
    for (const std::string& line : *LogLines) size += line.size() + 2;
    std::string contents;
    contents.reserve(size);
    for (const std::string& line : *LogLines) {
        contents.append(line);
        contents.append("\r\n");
    }
    return kestrova::platform::writeFileAtomic(LogPath, contents);
}

namespace kestrova::frame {

void LogErrorLine(const std::string& text) {
    try {
        if (MyLogModule != nullptr) MyLogModule->LogError(text);
    } catch (...) {
        // The log has nowhere to report a failure of its own.
    }
}

void LogDebugLine(const std::string& text) {
    try {
        if (MyLogModule != nullptr) MyLogModule->LogDebug(text);
    } catch (...) {
        // The log has nowhere to report a failure of its own.
    }
}

void LogInfoLine(const std::string& text) {
    try {
        if (MyLogModule != nullptr) MyLogModule->LogInfo(text);
    } catch (...) {
        // The log has nowhere to report a failure of its own.
    }
}

void LogBoxLine(const std::string& text, int level) {
    try {
        if (MyLogModule != nullptr) MyLogModule->LogWithBox(text, level);
    } catch (...) {
        // The log has nowhere to report a failure of its own.
    }
}

}  // namespace kestrova::frame
