/*
 * Builds the copy-mode dialog and carries out its choice. Checked rows are handed to ListControl
 * while the dialog stays open with its controls locked; for event recordings it closes and shows a
 * newly made CopyFileForm2. Showing and hiding the dialog reports the state of the copy icon by
 * signal, and the event-copy dialog's own signal is passed on through the same one.
 */
#include "library/FileCopy1.h"

#include "frame/AppGlobals.h"
#include "frame/Guarded.h"
#include "frame/LongJob.h"
#include "library/Filecopy2.h"
#include "library/ListView.h"

#include <QCheckBox>
#include <QFont>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

TCopyFileForm1* CopyFileForm1 = nullptr;

namespace {

const QString DialogFontFamily = QString::fromUtf8("ＭＳ ゴシック");

}  // namespace

namespace kestrova::library {

// Disables a dialog's buttons while one of its jobs runs.
ButtonsLock::ButtonsLock(std::initializer_list<QWidget*> controls) : controls_(controls) {
    for (QWidget* control : controls_) control->setEnabled(false);
}
ButtonsLock::~ButtonsLock() {
    // The controls come back enabled whatever their state was before, and they must outlive the
    // lock, which holds plain pointers.
    for (QWidget* control : controls_) control->setEnabled(true);
}

void CentreOnMainWindow(QWidget& dialog) {
    if (kestrova::frame::MainFormWindow == nullptr) return;
    const QRect main = kestrova::frame::MainFormWindow->frameGeometry();
    // With the main window's centre at (500, 400), a dialog of 219 by 156 moves to (500 - 109, 400
    // - 78) = (391, 322).
    dialog.move(main.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

}  // namespace kestrova::library

TCopyFileForm1::TCopyFileForm1(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    CopyFileForm1 = this;
    setObjectName(QStringLiteral("CopyFileForm1"));
    setWindowTitle(QString::fromUtf8("ファイルコピー"));
    setFixedSize(DesignClientWidth, DesignClientHeight);
    QFont font(DialogFontFamily);
    font.setPixelSize(16);

    RadioButton1 = new QRadioButton(QString::fromUtf8("選択されたファイル"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setFont(font);
    RadioButton1->setGeometry(16, 12, 190, 24);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QString::fromUtf8("イベントファイルのみ"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setFont(font);
    RadioButton2->setGeometry(16, 42, 190, 24);
    CheckBox1 = new QCheckBox(QString::fromUtf8("AVIファイルに変換してコピーする"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    CheckBox1->setFont(tahoma);
    CheckBox1->setGeometry(16, 76, 200, 22);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(font);
    Button1->setGeometry(20, 112, 85, 30);
    Button2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFont(font);
    Button2->setGeometry(114, 112, 85, 30);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    // The event-copy dialog of start-up.
    MakeEventCopyForm();
}

// CopyFileForm2 is made without a parent, so Qt does not delete it along with this dialog.
TCopyFileForm1::~TCopyFileForm1() { delete CopyFileForm2; }

void TCopyFileForm1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored. They
    // neither move the dialog nor touch the icon.
    if (event->spontaneous()) return;
    kestrova::library::CentreOnMainWindow(*this);
    emit copyIconEnabledChanged(false);
}

void TCopyFileForm1::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) emit copyIconEnabledChanged(true);
}

void TCopyFileForm1::Button1Click() {
    kestrova::frame::Guarded("TCopyFileForm1::Button1Click", [this] {
        if (kestrova::frame::LongJobRunning() || ListControl == nullptr) return;
        if (RadioButton1->isChecked()) {
            // The dialog stays open while and after the job runs.
            const kestrova::library::ButtonsLock lock{Button1, Button2, RadioButton1, RadioButton2,
                                                      CheckBox1};
            // The lock lasts to the end of this block and is released even when an exception
            // leaves it.
            if (CheckBox1->isChecked()) {
                ListControl->ConvertCheckedToAvi();
            } else {
                ListControl->ImageDownLoadClick();
            }
            return;
        }
        // Closing first sends the enabling signal before the new dialog shows, so a disabling
        // signal from that dialog comes last and stands.
        close();
        if (CheckBox1->isChecked()) convertToAvi = true;
        MakeEventCopyForm();
        CopyFileForm2->show();
    });
}

void TCopyFileForm1::Button2Click() { close(); }

void TCopyFileForm1::MakeEventCopyForm() {
    // The constructor below overwrites CopyFileForm2, so the old pointer has to be saved first. It
    // is null on the first call.
    TCopyFileForm2* const previous = CopyFileForm2;
    auto* form = new TCopyFileForm2(nullptr);  // sets CopyFileForm2
    connect(form, &TCopyFileForm2::copyIconEnabledChanged, this,
            &TCopyFileForm1::copyIconEnabledChanged);
    if (previous != nullptr) {
        previous->hide();
        // Deletion waits for the event loop, so a dialog still inside one of its own handlers is
        // not destroyed under it.
        previous->deleteLater();
    }
}
