#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The application log: the newest 300 lines as a ring in memory, mirrored into
// AppPath + "/Icon/Log.log". Lines are 8-bit text (CP932 bytes). Safe to call from the GUI
// thread and the telemetry loader thread; boxes are requested from the GUI thread only.
class TMyLogModule : public QObject {
public:
    static constexpr int RingSize = 300;

    explicit TMyLogModule(QObject* owner = nullptr);
    ~TMyLogModule() override;
    TMyLogModule(const TMyLogModule&) = delete;
    TMyLogModule& operator=(const TMyLogModule&) = delete;

    void LogDebug(std::string text);
    void LogInfo(std::string text);
    void LogError(std::string text);
    void LogWithBox(std::string text, int level);
    // The one writer. A CR or LF in text becomes a blank in the line, so that each entry stays
    // one line of the file; the box shows text as it is.
    void WriteLog(std::string text, int level, bool withBox);
    void CloseLog();

    // For tests and diagnostics.
    [[nodiscard]] int nextIndex() const;
    [[nodiscard]] QString logPath() const;
    [[nodiscard]] std::vector<std::string> lines() const;

private:
    void LoadLog();
    bool saveAllowed() const;  // drive present and AppPath a folder
    bool saveLocked();         // caller holds mutex_

    mutable std::mutex mutex_;
    int NextIndex = 0;
    QString LogPath;
    std::unique_ptr<std::vector<std::string>> LogLines;
};

// The one log module of the program (owned by the application); null before start-up created it.
extern TMyLogModule* MyLogModule;

namespace kestrova::frame {

// Write a line through MyLogModule when it exists (LogBoxLine also shows its box, level as
// LogWithBox); never fail.
void LogErrorLine(const std::string& text);
void LogDebugLine(const std::string& text);
void LogInfoLine(const std::string& text);
void LogBoxLine(const std::string& text, int level);

}  // namespace kestrova::frame
