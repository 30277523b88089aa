#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include "platform/FormReference.h"

class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPaintEvent;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class TAsfFileInfo;
class TGetGPSFromASF;

// One event strip of the report: a picture of its own with a blue vertical line at the time of
// every event of one kind. It holds no picture until the first line is drawn; the first drawing
// gives it a white picture of the strip's size. Lines are drawn without antialiasing.
class TEventStrip : public QWidget {
    Q_OBJECT
public:
    TEventStrip(QWidget* parent, int width, int height);

    // A line from (x, 0) to (x, height); an x outside the strip draws nothing on the picture
    // (which is still made white on the first call).
    void DrawEventLine(int x);
    [[nodiscard]] const QImage& Picture() const { return picture_; }
    // For the report file: replaces the picture (a null image: no picture).
    void SetPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// Column of an event line on a strip of the given width: trunc((timeMs + offsetMs) x width /
// spanMs), cut toward zero. Values beyond the strip (also those beyond the int range, and a
// period of no length) come back as -1 or width, both outside the picture.
int StripLineX(double timeMs, double offsetMs, int width, double spanMs);

// The period labels of a report from its period texts "YYYY/MM/DD hh:mm:ss".
struct TReportPeriodLabels {
    QString DateTimeFrom;  // "2012年06月29日 13時"
    QString DateTimeTo;
    QString TimeFrom;  // "13:00"
    QString TimeMiddle;
    QString TimeTo;  // "23:59" becomes "24:00"
};
// Throws kestrova::EConvertError when a text is not a date-time of that form.
TReportPeriodLabels ReportPeriodLabels(const QString& startDateTime, const QString& endDateTime);

// The progress of a report build, one step per recording. The program's default goes through
// the progress box ProgForm; tests put their own in with SetReportProgress.
class TReportProgress {
public:
    virtual ~TReportProgress() = default;
    // Shows the progress with its stop button and the title "読込み中....".
    virtual void Start() = 0;
    // Before recording position (1-based) of count; true when the user asked to stop.
    virtual bool StepStopRequested(int position, int count) = 0;
    // Hides the progress.
    virtual void Finish() = 0;
};
// Installs the progress of report builds (not owned); nullptr returns to the progress box.
void SetReportProgress(TReportProgress* progress);

// The report dialog "帳票出力画面": for a period of recordings, a blue line on one of four
// strips at the time of every driving event (sudden acceleration, braking, steering to either
// side, speeding), the count of each kind and their total, the period and a time axis. Made by
// the period dialog for every report; its show handler builds the report (mode 1) or loads a
// report file (mode 2).
class TTyouhyouDlg;
// Null while the form does not exist.
extern TTyouhyouDlg* TyouhyouDlg;

class TTyouhyouDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ModeBuild = 1;
    static constexpr int ModeLoad = 2;

    explicit TTyouhyouDlg(QWidget* owner = nullptr);
    ~TTyouhyouDlg() override;
    TTyouhyouDlg(const TTyouhyouDlg&) = delete;
    TTyouhyouDlg& operator=(const TTyouhyouDlg&) = delete;

    void FormCreate();
    void FormShow();
    void FormClose();

    // True while a report build runs (in any report dialog).
    static bool BuildRunning();

    // Members, filled by the period dialog before it shows the report.
    bool memoCheck = false;
    QString memoText;
    int memoCaret = 0;
    QString startDateTime;                  // "YYYY/MM/DD hh:00:00"
    QString endDateTime;                    // "YYYY/MM/DD hh:00:00" or "YYYY/MM/DD 23:59:59"
    QStringList fileList;                   // full paths of the period's recordings, in list order
    QStringList fileTimeList;               // their date texts, same order
    std::unique_ptr<TAsfFileInfo> asfData;  // only while one recording is read
    std::unique_ptr<TGetGPSFromASF> asfReader;  // only while one recording is read
    int mode = 0;
    QString reportFile;

    // Controls (owned through Qt's parent ownership).
    QLabel* LblDateTime = nullptr;
    QLabel* LblDateTimeFrom = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LblDateTimeTo = nullptr;
    QLabel* LblDrive = nullptr;
    QLineEdit* TxtDrive = nullptr;
    QLabel* LblCarNum = nullptr;
    QLineEdit* TxtCarNum = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Panel1 = nullptr;
    TEventStrip* Image1 = nullptr;  // sudden acceleration
    QLabel* Label3 = nullptr;
    QFrame* Panel2 = nullptr;
    TEventStrip* Image2 = nullptr;  // sudden braking
    QLabel* Label4 = nullptr;
    QFrame* Panel3 = nullptr;
    TEventStrip* Image3 = nullptr;  // sudden steering, both sides
    QLabel* Label5 = nullptr;
    QFrame* Panel4 = nullptr;
    TEventStrip* Image4 = nullptr;  // speeding
    QLabel* LblTimeFrom = nullptr;
    QLabel* LblTimeMiddle = nullptr;
    QLabel* LblTimeTo = nullptr;
    QLabel* Label8 = nullptr;
    QFrame* Panel5 = nullptr;
    QPlainTextEdit* MemoCommand = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* LblKasoku = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* LblBreak = nullptr;
    QLabel* lable8 = nullptr;
    QLabel* LblHandle = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* LblChouka = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* LblGoukei = nullptr;
    QPushButton* BtnSave = nullptr;   // the report file's save comes with its reader and writer
    QPushButton* BtnPrint = nullptr;  // printing comes with the comment rule
    QPushButton* BtnClose = nullptr;

signals:
    // The main window's report icon (Image2Screen): disabled while the period dialog or a
    // report shows, so that no second report can start.
    void reportIconEnabledChanged(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildReport();

private:
    const kestrova::FormReference<TTyouhyouDlg> reference_{TyouhyouDlg, this};
};
