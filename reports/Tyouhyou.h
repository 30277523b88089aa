#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/CivilTime.h"
#include "platform/FormReference.h"
#include "reports/EventStrip.h"
#include "reports/ReportResult.h"

class QCloseEvent;
class QImage;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class TAsfFileInfo;
class TGetGPSFromASF;
namespace kestrova::reports {
class ReportProgress;
}

// The report dialog "帳票出力画面": for a period of recordings, a blue line on one of four
// strips at the time of every driving event (sudden acceleration, braking, steering to either
// side, speeding), the count of each kind and their total, the period and a time axis. Made by
// the period dialog for every report; its show handler builds the report (mode 1) or loads a
// report file (mode 2). The build itself is RunReportBuild.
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
    void BtnSaveClick();
    void BtnPrintClick();
    void BtnCloseClick();
    void MemoCommandChange();
    void MemoCommandMouseDown();

    // Saves the report to a file the user chooses (messages 38 to 40).
    void saveFile();
    // Loads the report file reportFile into the controls.
    void getData();

    // The comment's lines as the memo shows them: wrapped lines count, an empty last line after
    // a final line break does not.
    [[nodiscard]] QStringList MemoVisualLines() const;
    [[nodiscard]] int MemoLineCount() const;
    // The report's result (period, time axis, counts) and one of its texts set; the labels show
    // it.
    [[nodiscard]] const kestrova::reports::ReportResult& Result() const { return result_; }
    void SetResultText(kestrova::reports::ReportText which, const QString& text);
    // The picture that a print puts on the page (three times the dialog's outer size).
    [[nodiscard]] QImage PrintPicture() const;

    // Chooses the file to save to, starting from the proposed name; an empty text means the user
    // cancelled. The default runs the file-save dialog with the filter "*.dat"; tests put their
    // own in.
    std::function<QString(const QString& proposed)> ChooseSaveFile;

    // True while a report build runs (in any report dialog).
    static bool BuildRunning();

    // Members, filled by the period dialog before it shows the report.
    bool memoCheck = false;
    QString memoText;
    int memoCaret = 0;
    // The period: its first hour (hh:00:00) and its last one (hh:00:00), or 23:59:59 of its last
    // day; none until the period dialog sets it.
    std::optional<kestrova::platform::CivilDateTime> startDateTime;
    std::optional<kestrova::platform::CivilDateTime> endDateTime;
    QStringList fileList;      // full paths of the period's recordings, in list order
    QStringList fileTimeList;  // their date texts, same order
    // Their paths in the file system's bytes, which open them (a name need not be valid text);
    // same order. A recording beyond its end is opened by its text path.
    std::vector<std::string> nativeFileList;
    std::unique_ptr<TAsfFileInfo> asfData;      // only while one recording is read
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
    kestrova::reports::EventStrip* Image1 = nullptr;  // sudden acceleration
    QLabel* Label3 = nullptr;
    QFrame* Panel2 = nullptr;
    kestrova::reports::EventStrip* Image2 = nullptr;  // sudden braking
    QLabel* Label4 = nullptr;
    QFrame* Panel3 = nullptr;
    kestrova::reports::EventStrip* Image3 = nullptr;  // sudden steering, both sides
    QLabel* Label5 = nullptr;
    QFrame* Panel4 = nullptr;
    kestrova::reports::EventStrip* Image4 = nullptr;  // speeding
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
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnClose = nullptr;

signals:
    // The main window's report icon (Image2Screen): disabled while the period dialog or a
    // report shows, so that no second report can start.
    void reportIconEnabledChanged(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Sets the period labels, runs the build over the recordings and puts its lines on the
    // strips and, unless it failed part-way, its counts on the labels; the failure's message.
    std::optional<std::string> BuildReport(kestrova::reports::ReportProgress& progress);
    // The result's texts onto their labels; the labels in the result's order.
    void ShowResult();
    [[nodiscard]] std::array<QLabel*, kestrova::reports::ReportResult::Count> ResultLabels() const;

    // What the report shows and a save writes; the labels show it (ShowResult).
    kestrova::reports::ReportResult result_;

private:
    const kestrova::platform::FormReference<TTyouhyouDlg> reference_{TyouhyouDlg, this};
};
