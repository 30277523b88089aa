#pragma once

#include "frame/AppGlobals.h"
#include "frame/Mylog.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// A log module in a temporary program folder, installed as the program's log for one test.
class LogCapture {
public:
    LogCapture() {
        QDir(dir_.path()).mkpath("Icon");
        savedAppPath_ = AppPath;
        AppPath = dir_.path();
        log_ = std::make_unique<TMyLogModule>();
        MyLogModule = log_.get();
    }
    ~LogCapture() {
        MyLogModule = nullptr;
        log_.reset();
        AppPath = savedAppPath_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when some line of the ring contains the text.
    [[nodiscard]] bool contains(const std::string& text) const {
        const auto lines = log_->lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    [[nodiscard]] std::size_t lineCount() const { return log_->lines().size(); }
    // The ring of lines as the log holds it, each without its time stamp (19 characters).
    [[nodiscard]] std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const std::string& line : log_->lines()) {
            out.push_back(line.size() > 19 ? line.substr(19) : std::string());
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    QString savedAppPath_;
    std::unique_ptr<TMyLogModule> log_;
};
