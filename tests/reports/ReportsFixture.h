#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "reports/ReportBuild.h"

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class TMyLogModule;
class TSDDlg;

namespace reports_test {

// The one application object of a test process (offscreen).
QApplication& application();

// A program folder of its own (AppPath, with "Icon"), a log module, the numbered message dialog
// answered by a recorder and a recorder of plain boxes; installed for one test.
class Environment final : public kestrova::platform::IMessageBoxPresenter {
public:
    Environment();
    ~Environment() override;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    void show(const QString& caption, const QString& text,
              kestrova::platform::BoxIcon icon) override;

    [[nodiscard]] QString appPath() const { return dir_.path(); }
    [[nodiscard]] QString settingsPath() const;
    // The settings file's bytes; empty when there is none.
    [[nodiscard]] std::string settings() const;
    void writeSettings(const std::string& bytes) const;

    // True when some log line contains the text (8-bit).
    [[nodiscard]] bool logged(const std::string& text) const;

    struct Box {
        QString caption;
        QString text;
    };
    std::vector<int> messages;  // numbered messages, in order
    std::vector<Box> boxes;     // plain boxes, in order

private:
    QTemporaryDir dir_;
    QString savedAppPath_;
    std::unique_ptr<TMyLogModule> log_;
    std::unique_ptr<TSDDlg> dialog_;
};

// The report's progress with nothing shown, installed for its lifetime; onStep, when set,
// answers each step's stop question.
class QuietProgress final : public kestrova::reports::ReportProgress {
public:
    QuietProgress() { kestrova::reports::SetReportProgress(this); }
    ~QuietProgress() override { kestrova::reports::SetReportProgress(nullptr); }
    QuietProgress(const QuietProgress&) = delete;
    QuietProgress& operator=(const QuietProgress&) = delete;
    void Start() override {}
    bool StepStopRequested(int, int) override { return onStep ? onStep() : false; }
    void Finish() override {}
    std::function<bool()> onStep;
};

// Telemetry of a fixture recording. G values are counts of 0.063 G (signed 8-bit); GPS speeds
// are the sentence's knots field as written ("" leaves it empty).
struct GSample {
    std::uint32_t timeMs = 0;
    int lateral = 0;       // GY counts
    int longitudinal = 0;  // GZ counts
};
struct GpsSample {
    std::uint32_t timeMs = 0;
    std::string knots;
};

// Builds a small recording (little video, no sound) with the given telemetry.
std::vector<std::uint8_t> recordingBytes(const std::vector<GSample>& g,
                                         const std::vector<GpsSample>& gps);
// The recordings of a 13:00 to 17:00 report period (their telemetry is described with each).
// A (13:30:00): braking twice, steering to both sides, speeding three times.
std::vector<std::uint8_t> recordingA();
// B (15:00:00): 50 G samples, one acceleration and one speeding at its first samples.
std::vector<std::uint8_t> recordingB();
// C (16:59:00): 50 G samples, one braking whose line lies beyond the strips' right edge.
std::vector<std::uint8_t> recordingC();
// Writes bytes into dir/name and returns the path.
QString writeBytes(const QString& dir, const QString& name, const std::vector<std::uint8_t>& bytes);

}  // namespace reports_test
