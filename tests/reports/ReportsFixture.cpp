#include "ReportsFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Mylog.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/Fonts.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace reports_test {

namespace {

// The application object lives until the test run ends and goes before the process's exit
// handlers tear Qt's globals down (the input devices that synthetic key and mouse events make
// would otherwise be destroyed after it).
class ApplicationEnvironment final : public ::testing::Environment {
public:
    QApplication& app() {
        if (!app_) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            app_ = std::make_unique<QApplication>(argc_, argv_);
        }
        return *app_;
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[14] = "reports-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

ApplicationEnvironment* const applicationEnvironment = static_cast<ApplicationEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment));

}  // namespace

QApplication& application() {
    QApplication& app = applicationEnvironment->app();
    kestrova::platform::InstallFormFonts();  // the forms' faces, as in the program
    return app;
}

Environment::Environment() {
    application();
    QDir(dir_.path()).mkpath(QStringLiteral("Icon"));
    savedAppPath_ = AppPath;
    AppPath = dir_.path();
    log_ = std::make_unique<TMyLogModule>();
    MyLogModule = log_.get();
    dialog_ = std::make_unique<TSDDlg>();
    SDDlg = dialog_.get();
    TSDDlg::SetAnswerer([this](int number, TSDDlg&) {
        messages.push_back(number);
        return 1;
    });
    kestrova::platform::setMessageBoxPresenter(this);
}

Environment::~Environment() {
    // Report dialogs released during the test go now, not at the end of the process.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kestrova::platform::setMessageBoxPresenter(nullptr);
    TSDDlg::SetAnswerer(nullptr);
    SDDlg = nullptr;
    dialog_.reset();
    MyLogModule = nullptr;
    log_.reset();
    AppPath = savedAppPath_;
}

void Environment::show(const QString& caption, const QString& text, kestrova::platform::BoxIcon) {
    boxes.push_back(Box{caption, text});
}

QString Environment::settingsPath() const { return dir_.path() + QStringLiteral("/Icon/view"); }

std::string Environment::settings() const {
    std::string bytes;
    if (!kestrova::platform::readWholeFile(settingsPath(), bytes)) bytes.clear();
    return bytes;
}

void Environment::writeSettings(const std::string& bytes) const {
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

bool Environment::logged(const std::string& text) const {
    const auto lines = log_->lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

namespace {

std::string hexByte(int count) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(count) & 0xFFU);
    return text;
}

}  // namespace

std::vector<std::uint8_t> recordingBytes(const std::vector<GSample>& g,
                                         const std::vector<GpsSample>& gps) {
    kestrova::asfbuild::RecordingPlan plan;
    plan.creationFileTime = kestrova::asfbuild::fileTimeFromCivil({2012, 6, 29, 13, 30, 0});
    plan.durationMs = 2000;
    plan.fps = 5;
    plan.video = kestrova::asfbuild::syntheticVideo(plan.durationMs, plan.fps, 200, 5);
    for (const GSample& sample : g) {
        plan.telemetry.push_back({"$GX,00,$GY," + hexByte(sample.lateral) + ",$GZ," +
                                      hexByte(sample.longitudinal) + "\r\n",
                                  sample.timeMs});
    }
    for (const GpsSample& sample : gps) {
        plan.telemetry.push_back(
            {kestrova::asfbuild::nmeaSentence("GPRMC,043000,A,3540.874,N,13946.028,E," +
                                              sample.knots + ",60.0,290612,,"),
             sample.timeMs});
    }
    std::stable_sort(
        plan.telemetry.begin(), plan.telemetry.end(),
        [](const kestrova::asfbuild::TelemetrySample& a,
           const kestrova::asfbuild::TelemetrySample& b) { return a.ptsMs < b.ptsMs; });
    return kestrova::asfbuild::buildRecording(plan).bytes;
}

// Recording A (13:30:00): 400 G samples 360 ms apart; braking peaks (+16 counts, 1.008 G) on
// samples 100..149 and 300..349, steering +16 on 200..249 and -16 on 350..399; ten GPS samples
// 36 s apart with knots 0, 40, 40, 20, 40, 0, 40, 40, 40, 20 (40 kn = 74.08 km/h).
std::vector<std::uint8_t> recordingA() {
    std::vector<GSample> g;
    for (int i = 0; i < 400; ++i) {
        const int z = (i >= 100 && i < 150) || (i >= 300 && i < 350) ? 16 : 0;
        const int y = i >= 200 && i < 250 ? 16 : (i >= 350 ? -16 : 0);
        g.push_back({static_cast<std::uint32_t>(i * 360), y, z});
    }
    const char* knots[] = {"", "40.0", "40.0", "20.0", "40.0", "", "40.0", "40.0", "40.0", "20.0"};
    std::vector<GpsSample> gps;
    for (int j = 0; j < 10; ++j) gps.push_back({static_cast<std::uint32_t>(36000 * j), knots[j]});
    return recordingBytes(g, gps);
}

// Recording B (15:00:00): 50 G samples from 5 s, all -10 counts (-0.63 G): one acceleration at
// the first sample; GPS 40, 20, 40 kn: only the first GPS sample is looked at.
std::vector<std::uint8_t> recordingB() {
    std::vector<GSample> g;
    for (int i = 0; i < 50; ++i) g.push_back({static_cast<std::uint32_t>(5000 + 100 * i), 0, -10});
    return recordingBytes(g, {{0, "40.0"}, {1000, "20.0"}, {2000, "40.0"}});
}

// Recording C (16:59:00, a minute before the end): 50 braking samples from 120 s: one braking,
// its line beyond the right edge (column 401).
std::vector<std::uint8_t> recordingC() {
    std::vector<GSample> g;
    for (int i = 0; i < 50; ++i) g.push_back({static_cast<std::uint32_t>(120000 + 100 * i), 0, 16});
    return recordingBytes(g, {});
}

QString writeBytes(const QString& dir, const QString& name,
                   const std::vector<std::uint8_t>& bytes) {
    const QString path = QDir(dir).filePath(name);
    if (!kestrova::asfbuild::writeFile(path.toStdString(), bytes)) std::abort();
    return path;
}

}  // namespace reports_test
