/*
 * Asks for a destination folder and an optional driver name, then runs the event copy or AVI
 * conversion on ListControl. The choice between the two comes from convertToAvi on CopyFileForm1,
 * which is read when OK is pressed and cleared when this dialog hides. Showing and hiding also
 * switch the copy icon off and on through a signal. ListControl must be set before OK can do
 * anything.
 */
#include "library/Filecopy2.h"

#include "catalogue/SafeFile.h"
#include "frame/Guarded.h"
#include "frame/LongJob.h"
#include "library/FileCopy1.h"
#include "library/ListView.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TCopyFileForm2* CopyFileForm2 = nullptr;

namespace {

const QString DialogFontFamily = QString::fromUtf8("ＭＳ ゴシック");
const QString ChooserTitle = QString::fromUtf8("コピー先フォルダを選択");
const QString NoFolderText = QString::fromUtf8("保存先フォルダを入力してください。");
const QString BadDriverText =
    QString::fromUtf8("運転者名にフォルダ名として使えない文字が含まれています。");

void ErrorBox(const QString& text) {
    kestrova::platform::messageBoxPresenter().show(QStringLiteral("Error"), text,
                                                   kestrova::platform::BoxIcon::Error);
}

}  // namespace

TCopyFileForm2::TCopyFileForm2(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    CopyFileForm2 = this;
    setObjectName(QStringLiteral("CopyFileForm2"));
    setWindowTitle(QString::fromUtf8("イベントファイルコピー"));
    setFixedSize(DesignClientWidth, DesignClientHeight);
    QFont font(DialogFontFamily);
    font.setPixelSize(16);
    setFont(font);

    Label1 = new QLabel(QString::fromUtf8("運転者"), this);
    Label1->setGeometry(16, 18, 80, 24);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Cuts typed and pasted names alike to eight UTF-16 units.
    Edit1->setMaxLength(DriverNameLength);
    Edit1->setGeometry(100, 16, 140, 26);
    Label2 = new QLabel(QString::fromUtf8("（保存時のフォルダ名になります。）"), this);
    Label2->setGeometry(246, 18, 250, 24);
    Label3 = new QLabel(QString::fromUtf8("コピー先フォルダを選択"), this);
    Label3->setGeometry(16, 60, 300, 24);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // The path can only come from the folder chooser, so Button2Click needs to check it only for
    // being empty.
    Edit2->setReadOnly(true);
    Edit2->setGeometry(16, 88, 390, 26);
    Button1 = new QPushButton(QString::fromUtf8("参照"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(414, 86, 72, 30);
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(150, 140, 90, 32);
    Button3 = new QPushButton(QString::fromUtf8("キャンセル"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(260, 140, 90, 32);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

TCopyFileForm2::~TCopyFileForm2() = default;

void TCopyFileForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window.
    // They must not move the dialog again or repeat the signal.
    if (event->spontaneous()) return;
    kestrova::library::CentreOnMainWindow(*this);
    emit copyIconEnabledChanged(false);
}

void TCopyFileForm2::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous()) return;
    emit copyIconEnabledChanged(true);
    // The conversion choice lasts for one showing of the dialog; left set, it would turn a later
    // plain copy into a conversion.
    if (CopyFileForm1 != nullptr) CopyFileForm1->convertToAvi = false;
}

void TCopyFileForm2::Button1Click() {
    kestrova::frame::Guarded("TCopyFileForm2::Button1Click", [this] {
        if (kestrova::frame::LongJobRunning()) return;
        const QString chosen = TListControl::ChooseFolder(ChooserTitle, QString());
        // An empty result leaves the folder chosen earlier in place. The path is kept with forward
        // slashes, which Button2Click relies on when it appends the driver name.
        if (!chosen.isEmpty()) Edit2->setText(QDir::fromNativeSeparators(chosen));
    });
}

// Checks the folder before the name, because the name check depends on the volume the folder lies
// on. Each failed check puts the focus on the field concerned and keeps the dialog open.
void TCopyFileForm2::Button2Click() {
    kestrova::frame::Guarded("TCopyFileForm2::Button2Click", [this] {
        if (kestrova::frame::LongJobRunning() || ListControl == nullptr) return;
        const QString folder = Edit2->text();
        if (folder.isEmpty()) {
            ErrorBox(NoFolderText);
            Edit2->setFocus();
            return;
        }
        // The driver's name becomes one folder below the chosen one, never a path of its own.
        const QString driver = Edit1->text();
        if (!kestrova::catalogue::safefile::ValidComponent(
                driver, kestrova::catalogue::safefile::OnFatVolume(folder))) {
            ErrorBox(BadDriverText);
            Edit1->setFocus();
            return;
        }
        // "/media/usb" with "driver1" gives "/media/usb/driver1"; with no name the files go
        // straight into the chosen folder.
        const QString destination = driver.isEmpty() ? folder : folder + QLatin1Char('/') + driver;
        const bool convert = CopyFileForm1 != nullptr && CopyFileForm1->convertToAvi;
        // Stopped is also the value a conversion leaves behind, since ConvertEventsToAvi returns
        // nothing.
        kestrova::catalogue::CopyExit exit = kestrova::catalogue::CopyExit::Stopped;
        {
            // The lock lives only in this block, so it is released before close() is reached.
            const kestrova::library::ButtonsLock lock{Button1, Button2, Button3, Edit1};
            if (convert) {
                ListControl->ConvertEventsToAvi(destination);
            } else {
                exit = ListControl->ImageDownLoadClick2(destination);
            }
        }
        // Only a finished copy or a failed folder closes the dialog. After a stopped copy or a
        // conversion it stays open with its entries.
        if (exit == kestrova::catalogue::CopyExit::Done ||
            exit == kestrova::catalogue::CopyExit::FolderFailed)
            close();
    });
}

void TCopyFileForm2::Button3Click() { close(); }
