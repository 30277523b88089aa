#include "reports/Tyouhyou.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <array>
#include <cstddef>
#include <exception>

#include "frame/LongJob.h"
#include "frame/Mylog.h"
#include "library/EventDetector.h"
#include "library/EventThresholds.h"
#include "platform/NumberText.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"
#include "reports/FormFont.h"
#include "reports/ReportBuild.h"

TTyouhyouDlg* TyouhyouDlg = nullptr;

namespace {

namespace platform = kestrova::platform;

constexpr int StripWidth = 400;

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

QLabel* makeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, height);
    return label;
}

// Every label keeps its design box at the least and grows to the right and down to hold its
// text, as the class library's self-sizing labels do (the faces that stand in for the design's
// set digits wider and lines taller).
void growLabelsToText(const QWidget& form) {
    for (QLabel* label : form.findChildren<QLabel*>()) {
        label->resize(label->size().expandedTo(label->sizeHint()));
    }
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
    growLabelsToText(*this);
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
    growLabelsToText(*this);  // the texts of the build or the load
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
    TReportProgress& progress = CurrentReportProgress();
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
        const std::optional<std::string> failure = BuildReport(progress);
        progress.Finish();
        if (failure) LogErrorLine(std::string(ReportErrorPrefix) + *failure);
    } catch (const std::exception& error) {
        if (progressShown) progress.Finish();
        LogErrorLine(std::string(ReportErrorPrefix) + error.what());
    }
}

std::optional<std::string> TTyouhyouDlg::BuildReport(TReportProgress& progress) {
    ReportBuildRequest request;
    request.Thresholds = ReadEventThresholds();

    const TReportPeriodLabels labels = ReportPeriodLabels(startDateTime, endDateTime);
    LblDateTimeFrom->setText(labels.DateTimeFrom);
    LblDateTimeTo->setText(labels.DateTimeTo);
    LblTimeFrom->setText(labels.TimeFrom);
    LblTimeTo->setText(labels.TimeTo);
    LblTimeMiddle->setText(labels.TimeMiddle);

    // Indexed by ReportStrip.
    const std::array<TEventStrip*, ReportStripCount> strips{Image1, Image2, Image3, Image4};
    request.StartDateTime = startDateTime;
    request.EndDateTime = endDateTime;
    request.Paths = fileList;
    request.Dates = fileTimeList;
    for (std::size_t i = 0; i < strips.size(); ++i) request.StripWidths[i] = strips[i]->width();

    const ReportBuildResult result = RunReportBuild(request, progress, asfData, asfReader);
    for (std::size_t i = 0; i < strips.size(); ++i) {
        for (const int x : result.Lines[i]) strips[i]->DrawEventLine(x);
    }
    if (result.Failure) return result.Failure;

    LblKasoku->setText(countText(result.Counts.Acceleration));
    LblBreak->setText(countText(result.Counts.Braking));
    LblHandle->setText(countText(result.Counts.Steering()));
    LblChouka->setText(countText(result.Counts.Speeding));
    LblGoukei->setText(countText(result.Counts.Total()));
    return std::nullopt;
}
