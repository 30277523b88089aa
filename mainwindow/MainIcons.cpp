// The main window's icons and image buttons: each click reaches the player, the list or a dialog
// through their global references, behind the drive and row guards of its control.
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <exception>
#include <utility>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/DriveCheck.h"
#include "frame/LongJob.h"
#include "frame/Mylog.h"
#include "library/FileCopy1.h"
#include "library/FileSearch.h"
#include "library/ListView.h"
#include "mainwindow/Main.h"
#include "mainwindow/PassChange.h"
#include "mainwindow/PlayRates.h"
#include "platform/IniFile.h"
#include "platform/Timer.h"
#include "platform/WindowMessage.h"
#include "player/CameraViews.h"
#include "player/DoubleClick.h"
#include "player/VideoView.h"
#include "reports/NitijiSitei.h"
#include "reports/TimerSet.h"

namespace {

// A handler's failure: its message alone at error level; nothing is shown.
template <typename Body>
void Handled(Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        kestrova::frame::LogErrorLine(error.what());
    } catch (...) {
        kestrova::frame::LogErrorLine("unknown error");
    }
}

TMainForm::StillImageFileChooser& FileChooserSlot() {
    static TMainForm::StillImageFileChooser chooser;
    return chooser;
}

QString ChooseStillImageFile(const QString& title, const QString& name) {
    if (FileChooserSlot()) return FileChooserSlot()(title, name);
    QFileDialog dialog(MainForm, title, QString(), QStringLiteral("jpg (*.jpg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void ShowNumbered(int number) {
    if (SDDlg != nullptr) SDDlg->ShowMsg(number);
}

QString StillImageName() {
    QString name;
    if (ListControl != nullptr) ListControl->GetScreeshotFileName(name);
    return name;
}

// "screen" of the settings file: 2 two cameras shown, anything else four (default 4).
std::int32_t StoredScreen() {
    try {
        const kestrova::platform::IniFile settings(AppPath + QStringLiteral("/Icon/view"));
        return settings.readInteger("SYSTEM", "screen", 4);
    } catch (const std::exception& error) {
        kestrova::frame::LogErrorLine(error.what());
        return 4;
    }
}

void ShowChannel(std::int32_t mode) {
    if (PlayControl != nullptr) PlayControl->ShowChanel(mode);
}

// Shown beside the main window, which stays in use (and can be closed) while it shows.
void ShowDialog(QWidget* dialog) {
    if (dialog == nullptr) return;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace

void TMainForm::SetStillImageFileChooser(StillImageFileChooser chooser) {
    FileChooserSlot() = std::move(chooser);
}

void TMainForm::WireControls() {
    const auto onClick = [](kestrova::mainwindow::SkinImage* image, void (TMainForm::*handler)(),
                            TMainForm* form) {
        image->OnClick = [form, handler](kestrova::mainwindow::SkinImage&) { (form->*handler)(); };
    };
    onClick(Image2Screen, &TMainForm::Image2ScreenClick, this);
    onClick(Image4Screen, &TMainForm::Image4ScreenClick, this);
    onClick(ImagePassword, &TMainForm::ImagePasswordClick, this);
    onClick(ImageScreenShot, &TMainForm::ImageScreenShotClick, this);
    onClick(ImagePrint, &TMainForm::ImagePrintClick, this);
    onClick(ImageTime, &TMainForm::ImageTimeClick, this);
    onClick(ImageFind, &TMainForm::ImageFindClick, this);
    onClick(ImageDL, &TMainForm::ImageDLClick, this);
    onClick(ImageDel, &TMainForm::ImageDelClick, this);
    onClick(ImageFolderSel, &TMainForm::ImageFolderSelClick, this);
    onClick(ImageComaPre, &TMainForm::ImageComaPreClick, this);
    onClick(ImagePlay, &TMainForm::ImagePlayClick, this);
    onClick(ImageComaNext, &TMainForm::ImageComaNextClick, this);
    onClick(ImageStop, &TMainForm::ImageStopClick, this);
    onClick(ImageSpeedDown, &TMainForm::ImageSpeedDownClick, this);
    onClick(ImageSpeedNone, &TMainForm::ImageSpeedNoneClick, this);
    onClick(ImageSpeedUp, &TMainForm::ImageSpeedUpClick, this);
    onClick(ImageZoom1, &TMainForm::ImageZoom1Click, this);
    onClick(ImageZoom2, &TMainForm::ImageZoom2Click, this);
    onClick(ImageZoom3, &TMainForm::ImageZoom3Click, this);
    onClick(ImageZoom4, &TMainForm::ImageZoom4Click, this);
    onClick(ImageZoom0, &TMainForm::ImageZoom0Click, this);
    connect(EditPath, &QLineEdit::textChanged, this, &TMainForm::EditPathChange);
    Timer1->SetOnTimer([this] { Timer1Timer(); });
    TimerFocus->SetOnTimer([this] { TimerFocusTimer(); });
}

// ---- Guards ----

bool TMainForm::DriveReady() { return IsDriveReady(kestrova::frame::AppDriveRoot); }

bool TMainForm::RowSelected() { return ListControl != nullptr && ListControl->SelectedRow() >= 0; }

void TMainForm::FocusList() {
    try {
        if (ListControl != nullptr) ListControl->ListView1->setFocus();
    } catch (...) {
        // Focus and re-seek are best effort: a failure is ignored without a log line.
    }
}

void TMainForm::RequestRepaint() { Timer1->SetEnabled(true); }

// ---- The dialogs and windows the icons reach ----

// Modeless: a tool window that stays on top.
void TMainForm::ShowPasswordChange() {
    if (PWChange == nullptr) return;
    PWChange->show();
    PWChange->raise();
    PWChange->activateWindow();
}

void TMainForm::FindRecordingByTime() {
    if (ListControl != nullptr) ListControl->ImageFindClick();
}

void TMainForm::DeleteCheckedRecordings() {
    if (ListControl != nullptr) ListControl->DeleteCheckedFiles();
}

QObject* TMainForm::ShowingSecondWindow() const {
    return Form1 != nullptr && Form1->isVisible() ? Form1 : nullptr;
}

bool TMainForm::LaterDialogShowing() const {
    return (FormSearch != nullptr && FormSearch->isVisible()) ||
           (PWChange != nullptr && PWChange->isVisible());
}

// ---- Icons ----

void TMainForm::Image2ScreenClick() {
    Handled([] { ShowDialog(NitijiSiteiDlg); });
}

void TMainForm::Image4ScreenClick() {
    Handled([this] {
        if (!RowSelected()) return;
        // From the stored choice, not from CameraLayout: when the settings cannot be written, the
        // stored value stays and every click switches the same way again.
        const bool twoShown = StoredScreen() == 2;
        LabelIcon[1]->setText(twoShown ? QStringLiteral("２画面表示")
                                       : QStringLiteral("４画面表示"));
        ShowChannel(twoShown ? kestrova::player::ScreenModeFourCameras
                             : kestrova::player::ScreenModeTwoCameras);
        CameraLayout = twoShown ? 2 : 1;
        ImageZoom3->setEnabled(twoShown);
        ImageZoom4->setEnabled(twoShown);
        SaveSettings();
        RequestRepaint();
    });
}

void TMainForm::ImagePasswordClick() {
    Handled([this] {
        if (DriveReady()) ShowPasswordChange();
    });
}

void TMainForm::ImageScreenShotClick() {
    Handled([this] {
        if (!ImageScreenShot->isEnabled() || PlayControl == nullptr) return;
        // Not while playing at normal speed; paused, stepping or in slow or fast play it is.
        if (PlayState == 2 || !RowSelected()) return;
        QString path = ChooseStillImageFile(QStringLiteral("静止画ファイル保存"), StillImageName());
        if (path.isEmpty()) return;
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".jpg");
        ShowNumbered(PlayControl->SaveBMP(path, false) ? 2 : 3);
    });
}

void TMainForm::ImagePrintClick() {
    Handled([this] {
        if (!DriveReady() || !ImagePrint->isEnabled() || PlayControl == nullptr) return;
        if (!RowSelected()) return;
        if (!PlayControl->SaveBMP(StillImageName(), true)) ShowNumbered(5);
    });
}

void TMainForm::ImageTimeClick() {
    Handled([] {
        if (DriveReady()) ShowDialog(TimeSet);
    });
}

void TMainForm::ImageFindClick() {
    Handled([this] {
        if (DriveReady()) FindRecordingByTime();
    });
}

// Copy (and convert): the copy-mode dialog, modeless; nothing while a job runs.
void TMainForm::ImageDLClick() {
    Handled([] {
        if (!DriveReady() || CopyFileForm1 == nullptr || kestrova::frame::LongJobRunning()) return;
        CopyFileForm1->show();
        CopyFileForm1->raise();
        CopyFileForm1->activateWindow();
    });
}

void TMainForm::ImageDelClick() {
    Handled([this] {
        if (DriveReady()) DeleteCheckedRecordings();
    });
}

void TMainForm::ImageFolderSelClick() {
    Handled([] {
        if (DriveReady() && ListControl != nullptr) ListControl->ImageFolderClick();
    });
}

void TMainForm::EditPathChange(const QString& text) {
    Handled([&text] {
        if (ListControl != nullptr) ListControl->Edit2Change(text);
    });
}

// ---- Transport ----

void TMainForm::ImageComaPreClick() {
    Handled([this] {
        if (!DriveReady() || PlayControl == nullptr) return;
        FocusList();
        PlayControl->ImageComaPreClick();
        ImagePlay->setToolTip(QStringLiteral("再生"));
    });
}

void TMainForm::ImagePlayClick() {
    Handled([this] {
        if (!DriveReady() || PlayControl == nullptr) return;
        FocusList();
        PlayControl->ImagePlayClick();
        ImagePlay->setToolTip(PlayControl->IsNotPlaying() ? QStringLiteral("再生")
                                                          : QStringLiteral("一時停止"));
        // Posted: the second window follows once the player has changed its state.
        if (QObject* second = ShowingSecondWindow())
            kestrova::platform::PostMessage(second, WM_ENLARGED_PLAY, 1, 0);
    });
}

void TMainForm::ImageComaNextClick() {
    Handled([this] {
        if (!DriveReady() || PlayControl == nullptr) return;
        FocusList();
        PlayControl->ImageComaNextClick();
        ImagePlay->setToolTip(QStringLiteral("再生"));
    });
}

// Stop works with the drive gone as well.
void TMainForm::ImageStopClick() {
    Handled([this] {
        if (PlayControl != nullptr) PlayControl->ImageStopClick();
        if (QObject* second = ShowingSecondWindow())
            kestrova::platform::PostMessage(second, WM_ENLARGED_STOP, 1, 0);
    });
}

void TMainForm::ImageSpeedDownClick() {
    Handled([] {
        if (DriveReady() && RowSelected() && PlayControl != nullptr)
            PlayControl->ImageSpeedDownClick();
    });
}

void TMainForm::ImageSpeedNoneClick() {
    Handled([] {
        if (DriveReady() && RowSelected() && PlayControl != nullptr)
            PlayControl->ImageSpeedNoneClick();
    });
}

void TMainForm::ImageSpeedUpClick() {
    Handled([] {
        if (DriveReady() && RowSelected() && PlayControl != nullptr)
            PlayControl->ImageSpeedUpClick();
    });
}

void TMainForm::ZoomClick(std::int32_t mode, bool bottom) {
    Handled([this, mode, bottom] {
        if (!RowSelected()) return;
        // The bottom cameras only with four: also when something else left the icon enabled.
        if (bottom && CameraLayout == 1) return;
        ShowChannel(mode);
        RequestRepaint();
    });
}

void TMainForm::ImageZoom1Click() { ZoomClick(kestrova::player::ScreenModeTopLeft, false); }
void TMainForm::ImageZoom2Click() { ZoomClick(kestrova::player::ScreenModeTopRight, false); }
void TMainForm::ImageZoom3Click() { ZoomClick(kestrova::player::ScreenModeBottomLeft, true); }
void TMainForm::ImageZoom4Click() { ZoomClick(kestrova::player::ScreenModeBottomRight, true); }

void TMainForm::ImageZoom0Click() {
    Handled([] {
        if (!RowSelected()) return;
        ShowChannel(StoredScreen() == 2 ? kestrova::player::ScreenModeTwoCameras
                                        : kestrova::player::ScreenModeFourCameras);
    });
}

// ---- Rate label ----

void TMainForm::UpdateSpeedButtons() {
    Handled([this] {
        const float rate = PlayControl != nullptr ? PlayControl->Rate() : 1.0F;
        ImageSpeedDown->setEnabled(rate != 0.0625F);
        ImageSpeedUp->setEnabled(rate != 16.0F);
        if (const char8_t* label = kestrova::mainwindow::PlayRateLabel(rate))
            LabelSpeed->setText(QString::fromUtf8(reinterpret_cast<const char*>(label)));
    });
}
