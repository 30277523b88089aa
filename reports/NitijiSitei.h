#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/FormReference.h"

class QCloseEvent;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QShowEvent;
class RecordingRows;
class TTyouhyouDlg;

// The period dialog "日時指定" that starts a driving-event report: either a period of recordings
// (start date with an optional hour, end date with an optional hour) or a saved report file.
// Every OK press makes a new report dialog current (TyouhyouDlg) and releases the previous one;
// a valid choice is handed to it and the report is shown. The dialog owns the current report
// dialog; the first one is made with the dialog.
class TNitijiSiteiDlg;
// Null while the form does not exist.
extern TNitijiSiteiDlg* NitijiSiteiDlg;

class TNitijiSiteiDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNitijiSiteiDlg(QWidget* owner = nullptr);
    ~TNitijiSiteiDlg() override;
    TNitijiSiteiDlg(const TNitijiSiteiDlg&) = delete;
    TNitijiSiteiDlg& operator=(const TNitijiSiteiDlg&) = delete;

    // The recording list whose records make the period (not owned; null: no recordings).
    void SetRecordingRows(const RecordingRows* rows) { rows_ = rows; }

    // Chooses the report file to load; an empty text means the user cancelled. The default runs
    // the file-open dialog with the filter "*.dat"; tests put their own in.
    std::function<QString()> ChooseReportFile;

    void FormShow();
    void FormClose();
    void Button1Click();
    void Button2Click();

    int defaultHour = 0;
    QStringList fileList;
    QStringList fileTimeList;
    // The same recordings' paths in the file system's bytes, which open them; same order.
    std::vector<std::string> nativeFileList;

    QRadioButton* RadioButton1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label7 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QDateEdit* DateTimePicker3 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

signals:
    // The main window's report icon (Image2Screen): disabled while the period dialog or a
    // report shows, so that no second report can start.
    void reportIconEnabledChanged(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void MakeCurrentReport();
    // Shows a warning of this dialog (a log line and a "Warning" box).
    static void Warn(const QString& text);

    const RecordingRows* rows_ = nullptr;
    std::unique_ptr<TTyouhyouDlg> report_;

private:
    const kestrova::platform::FormReference<TNitijiSiteiDlg> reference_{NitijiSiteiDlg, this};
};
