#include "reports/Tyouhyou.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

#include "frame/LongJob.h"
#include "frame/Mylog.h"
#include "frame/ProgBar.h"
#include "library/EventDetector.h"
#include "library/EventThresholds.h"
#include "platform/CivilTime.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"
#include "reports/FormFont.h"

TTyouhyouDlg* TyouhyouDlg = nullptr;

namespace {

namespace platform = kestrova::platform;

constexpr int StripWidth = 400;

// ---- progress ----

// The progress box of the program.
class ProgressBoxProgress final : public TReportProgress {
public:
    void Start() override {
        if (ProgForm == nullptr) return;
        ProgForm->StartProgress(true);
        ProgForm->SetTitle(platform::toAnsi(QStringLiteral("読込み中....")));
    }
    bool StepStopRequested(int position, int count) override {
        if (ProgForm == nullptr) return false;
        ProgForm->SetProgress(position, count, 3);
        return ProgForm->StopRequested;
    }
    void Finish() override {
        if (ProgForm != nullptr) ProgForm->hide();
    }
};

TReportProgress* installedProgress = nullptr;

TReportProgress& reportProgress() {
    static ProgressBoxProgress progressBox;
    return installedProgress != nullptr ? *installedProgress : progressBox;
}

int buildsRunning = 0;

// Marks a report build as running for its lifetime, and as a long job.
class BuildMark {
public:
    BuildMark() { ++buildsRunning; }
    ~BuildMark() { --buildsRunning; }
    BuildMark(const BuildMark&) = delete;
    BuildMark& operator=(const BuildMark&) = delete;

private:
    const LongJob job_;
};

// ---- period texts ----

std::int64_t periodMs(const QString& text) {
    const std::optional<platform::CivilDateTime> time = platform::parseDateTime(text);
    if (!time) {
        throw kestrova::EConvertError("'" + platform::toAnsi(text) +
                                      "' is not a valid date and time");
    }
    return platform::civilToMs(*time);
}

QString twoDigits(int value) {
    QString text = QString::fromStdString(platform::intToText(value));
    if (text.size() < 2) text.prepend(QLatin1Char('0'));
    return text;
}

QString dateHourLabel(const QString& text) {
    return text.mid(0, 4) + QStringLiteral("年") + text.mid(5, 2) + QStringLiteral("月") +
           text.mid(8, 2) + QStringLiteral("日") + QStringLiteral(" ") + text.mid(11, 2) +
           QStringLiteral("時");
}

QLabel* makeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, height);
    return label;
}

QFrame* makePanel(QWidget* parent, int left, int top, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setGeometry(left, top, width, height);
    return panel;
}

QString countText(int count) {
    return QString::fromStdString(platform::intToText(count)) + QStringLiteral("回");
}

}  // namespace

// ---- strip ----

TEventStrip::TEventStrip(QWidget* parent, int width, int height) : QWidget(parent) {
    resize(width, height);
    setFixedSize(width, height);
}

void TEventStrip::DrawEventLine(int x) {
    if (picture_.isNull()) {
        picture_ = QImage(width(), height(), QImage::Format_RGB32);
        picture_.fill(Qt::white);
    }
    if (x >= 0 && x < picture_.width()) {
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0, 0, 255), 1));
        painter.drawLine(x, 0, x, picture_.height());
    }
    update();
}

void TEventStrip::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TEventStrip::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

int StripLineX(double timeMs, double offsetMs, int width, double spanMs) {
    const double x = std::trunc((timeMs + offsetMs) * width / spanMs);
    if (std::isnan(x) || x < 0) return x < 0 ? -1 : width;
    // Clamp in floating point first: the int conversion of a value beyond its range is undefined.
    if (x >= width) return width;
    return static_cast<int>(x);
}

TReportPeriodLabels ReportPeriodLabels(const QString& startDateTime, const QString& endDateTime) {
    const std::int64_t start = periodMs(startDateTime);
    const std::int64_t end = periodMs(endDateTime);
    TReportPeriodLabels labels;
    labels.DateTimeFrom = dateHourLabel(startDateTime);
    labels.DateTimeTo = dateHourLabel(endDateTime);
    labels.TimeFrom = startDateTime.mid(11, 5);
    labels.TimeTo = endDateTime.mid(11, 5);
    if (labels.TimeTo == QStringLiteral("23:59")) labels.TimeTo = QStringLiteral("24:00");
    // Halfway in whole milliseconds (the periods are whole seconds, so this is exact).
    const platform::CivilDateTime middle = platform::civilFromMs(start + (end - start) / 2);
    labels.TimeMiddle = twoDigits(middle.hour) + QStringLiteral(":") + twoDigits(middle.minute);
    if (labels.TimeMiddle == QStringLiteral("11:59")) labels.TimeMiddle = QStringLiteral("12:00");
    return labels;
}

void SetReportProgress(TReportProgress* progress) { installedProgress = progress; }

// ---- dialog ----

TTyouhyouDlg::TTyouhyouDlg(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("帳票出力画面"));
    setFixedSize(669, 402);
    setFont(kestrova::reports::proportionalGothicFont(11));
    const QFont controlFont = kestrova::reports::proportionalGothicFont(13);

    LblDateTime = makeLabel(this, QStringLiteral("期間"), 16, 8, 26, 13);
    LblDateTimeFrom = makeLabel(this, QStringLiteral("2012年06月29日13時"), 64, 8, 122, 13);
    Label1 = makeLabel(this, QStringLiteral("～"), 208, 8, 13, 13);
    LblDateTimeTo = makeLabel(this, QStringLiteral("2012年06月29日16時"), 240, 8, 122, 13);
    LblDrive = makeLabel(this, QStringLiteral("運転者"), 58, 34, 39, 13);
    TxtDrive = new QLineEdit(this);
    TxtDrive->setGeometry(117, 31, 112, 21);
    TxtDrive->setMaxLength(8);
    LblCarNum = makeLabel(this, QStringLiteral("車両番号"), 253, 34, 52, 13);
    TxtCarNum = new QLineEdit(this);
    TxtCarNum->setGeometry(335, 31, 112, 21);
    TxtCarNum->setMaxLength(8);

    const auto makeStrip = [this](QFrame*& panel, TEventStrip*& strip, int top, int height) {
        panel = makePanel(this, 117, top, 405, 39);
        strip = new TEventStrip(panel, StripWidth, height);
        strip->move(panel->frameWidth(), panel->frameWidth());
    };
    Label2 = makeLabel(this, QStringLiteral("急加速"), 58, 61, 39, 13);
    makeStrip(Panel1, Image1, 61, 34);
    Label3 = makeLabel(this, QStringLiteral("急ブレーキ"), 38, 105, 59, 13);
    makeStrip(Panel2, Image2, 105, 35);
    Label4 = makeLabel(this, QStringLiteral("急ハンドル"), 38, 149, 59, 13);
    makeStrip(Panel3, Image3, 149, 35);
    Label5 = makeLabel(this, QStringLiteral("速度超過"), 45, 193, 52, 13);
    makeStrip(Panel4, Image4, 193, 35);

    LblTimeFrom = makeLabel(this, QStringLiteral("13:00"), 102, 231, 31, 13);
    LblTimeMiddle = makeLabel(this, QStringLiteral("15:00"), 318, 231, 31, 13);
    LblTimeTo = makeLabel(this, QStringLiteral("17:00"), 510, 231, 31, 13);
    Label8 = makeLabel(this, QStringLiteral("コメント記入欄"), 20, 248, 77, 13);
    Panel5 = makePanel(this, 118, 250, 535, 89);
    MemoCommand = new QPlainTextEdit(Panel5);
    MemoCommand->setGeometry(Panel5->contentsRect());

    GroupBox1 = new QGroupBox(QStringLiteral("集計"), this);
    GroupBox1->setGeometry(532, 61, 121, 171);
    Label6 = makeLabel(GroupBox1, QStringLiteral("急加速"), 9, 28, 39, 13);
    LblKasoku = makeLabel(GroupBox1, QStringLiteral("3回"), 72, 28, 20, 13);
    Label7 = makeLabel(GroupBox1, QStringLiteral("急ブレーキ"), 9, 55, 59, 13);
    LblBreak = makeLabel(GroupBox1, QStringLiteral("4回"), 72, 55, 20, 13);
    lable8 = makeLabel(GroupBox1, QStringLiteral("急ハンドル"), 9, 81, 59, 13);
    LblHandle = makeLabel(GroupBox1, QStringLiteral("13回"), 72, 81, 27, 13);
    Label9 = makeLabel(GroupBox1, QStringLiteral("速度超過"), 9, 110, 52, 13);
    LblChouka = makeLabel(GroupBox1, QStringLiteral("7回"), 72, 110, 20, 13);
    Label10 = makeLabel(GroupBox1, QStringLiteral("合計"), 9, 139, 26, 13);
    LblGoukei = makeLabel(GroupBox1, QStringLiteral("27回"), 72, 139, 27, 13);

    BtnSave = new QPushButton(QStringLiteral("保存"), this);
    BtnSave->setGeometry(419, 367, 54, 25);
    BtnPrint = new QPushButton(QStringLiteral("印刷"), this);
    BtnPrint->setGeometry(496, 367, 54, 25);
    BtnClose = new QPushButton(QStringLiteral("閉じる"), this);
    BtnClose->setGeometry(568, 367, 54, 25);
    for (QPushButton* button : {BtnSave, BtnPrint, BtnClose}) button->setAutoDefault(false);
    connect(BtnClose, &QPushButton::clicked, this, [this] { close(); });

    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<TEventStrip*>(child) == nullptr) child->setFont(controlFont);
    }
    FormCreate();
}

TTyouhyouDlg::~TTyouhyouDlg() {}

bool TTyouhyouDlg::BuildRunning() { return buildsRunning > 0; }

void TTyouhyouDlg::FormCreate() {}

void TTyouhyouDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;  // restored by the window system: nothing to build
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void TTyouhyouDlg::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    FormClose();
}

void TTyouhyouDlg::FormClose() {
    // The report may be made again from the main window.
    emit reportIconEnabledChanged(true);
}

void TTyouhyouDlg::FormShow() {
    // A show while this or another report is being built (the build pumps window messages)
    // must not start a second build over the same strips and progress box.
    if (BuildRunning()) return;
    const BuildMark running;
    TReportProgress& progress = reportProgress();
    bool progressShown = false;
    try {
        emit reportIconEnabledChanged(false);
        memoCheck = true;
        if (mode == ModeLoad) {
            // The report file is read here once its reader exists.
            return;
        }
        if (mode != ModeBuild) return;
        progress.Start();
        progressShown = true;
        BuildReport();
        progress.Finish();
    } catch (const std::exception& error) {
        asfData.reset();
        asfReader.reset();
        if (progressShown) progress.Finish();
        LogErrorLine(std::string("TTyouhyouDlg::FormShow ERROR:") + error.what());
    }
}

void TTyouhyouDlg::BuildReport() {
    TReportProgress& progress = reportProgress();
    const EventThresholds thresholds = ReadEventThresholds();

    const TReportPeriodLabels labels = ReportPeriodLabels(startDateTime, endDateTime);
    LblDateTimeFrom->setText(labels.DateTimeFrom);
    LblDateTimeTo->setText(labels.DateTimeTo);
    LblTimeFrom->setText(labels.TimeFrom);
    LblTimeTo->setText(labels.TimeTo);
    LblTimeMiddle->setText(labels.TimeMiddle);

    const std::int64_t periodStart = periodMs(startDateTime);
    const double spanMs = static_cast<double>(periodMs(endDateTime) - periodStart);

    ReportEventCounts counts;
    const int recordings = static_cast<int>(fileList.size());
    for (int i = 0; i < recordings; ++i) {
        if (progress.StepStopRequested(i + 1, recordings)) break;

        asfData = std::make_unique<TAsfFileInfo>();
        asfReader = std::make_unique<TGetGPSFromASF>();
        const QString& path = fileList.at(i);
        asfData->FileName = path;
        // Whatever samples were read are used, also when the reader reports a failure.
        asfReader->GetGpsInfo(path, *asfData);

        const std::optional<platform::CivilDateTime> recordingStart =
            i < fileTimeList.size() ? platform::parseDateTime(fileTimeList.at(i)) : std::nullopt;
        if (!recordingStart) {
            // A recording without a readable start cannot be placed on the strips.
            LogErrorLine("TTyouhyouDlg::FormShow ERROR:no recording start for " +
                         platform::toAnsi(path));
        } else if (thresholds.anyCheckOn() && asfData->GSensorInfoList->Count() > 0) {
            const double offsetMs =
                static_cast<double>(platform::civilToMs(*recordingStart) - periodStart);
            const ReportDetection found = DetectReportEvents(*asfData, thresholds);
            counts += found.Counts;
            for (const ReportEvent& event : found.Events) {
                TEventStrip* strip = Image4;
                switch (event.Kind) {
                    case ReportEventKind::Acceleration:
                        strip = Image1;
                        break;
                    case ReportEventKind::Braking:
                        strip = Image2;
                        break;
                    case ReportEventKind::SteeringPositive:
                    case ReportEventKind::SteeringNegative:
                        strip = Image3;
                        break;
                    case ReportEventKind::Speeding:
                        strip = Image4;
                        break;
                }
                strip->DrawEventLine(StripLineX(static_cast<double>(event.TimeMs), offsetMs,
                                                strip->width(), spanMs));
            }
        }
        asfData.reset();
        asfReader.reset();
    }

    LblKasoku->setText(countText(counts.Acceleration));
    LblBreak->setText(countText(counts.Braking));
    LblHandle->setText(countText(counts.Steering()));
    LblChouka->setText(countText(counts.Speeding));
    LblGoukei->setText(countText(counts.Total()));
}
